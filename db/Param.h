#pragma once

#include <QString>
#include <QVariant>

namespace velto::db {

// A named parameter of a statement (":name" or ":1"). Every occurrence of the name in the
// statement takes this one value. Values are bound, never spliced into the text.
class Param
{
public:
    enum class Kind { Unbound, Null, Float, String };

    explicit Param(QString name = {}) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    Kind kind() const { return m_kind; }
    bool isBound() const { return m_kind != Kind::Unbound; }
    bool isNull() const { return m_kind == Kind::Null || m_kind == Kind::Unbound; }

    void setAsFloat(double value) { m_kind = Kind::Float; m_value = value; }
    void setAsString(const QString &value) { m_kind = Kind::String; m_value = value; }
    void clear() { m_kind = Kind::Null; m_value = QVariant(); }
    // Doubles and integers bind as float, everything else as text, a null variant as null.
    void setValue(const QVariant &value);
    const QVariant &value() const { return m_value; }

private:
    QString m_name;
    Kind m_kind = Kind::Unbound;
    QVariant m_value;
};

} // namespace velto::db
