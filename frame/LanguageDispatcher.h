#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

namespace velto::frame {

// Languages as the host numbers them.
enum Language { Portuguese = 1, Spanish = 2, English = 3 };

// Switches the texts of every bound window at once.
class LanguageDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit LanguageDispatcher(QObject *parent = nullptr) : QObject(parent) {}
    int activeLanguage() const { return m_active; }
    // Numbers outside 1..3 are kept but bound windows keep their texts for them.
    void setActiveLanguage(int language);

signals:
    void languageChanged(int language);

private:
    int m_active = Portuguese;
};

// The main dispatcher (the data module's `siLangDispatcher_Main`); exists for the whole
// life of the library.
LanguageDispatcher &mainLanguageDispatcher();
// Library unload only: bound tables keep a guarded pointer and simply stop switching.
void destroyMainLanguageDispatcher();

// A window's translation table: for each bound object property, its text in the three
// languages (Portuguese, Spanish, English). Bound to a dispatcher, it applies the active
// language at once and again at every switch.
class TranslationTable : public QObject
{
    Q_OBJECT
public:
    explicit TranslationTable(QObject *owner, LanguageDispatcher *dispatcher = &mainLanguageDispatcher());
    // `property` is a Qt property name such as "text", "toolTip" or "windowTitle".
    void add(QObject *target, const char *property, const QString &portuguese, const QString &spanish,
             const QString &english);
    void apply(int language);
    LanguageDispatcher *dispatcher() const { return m_dispatcher; }

private:
    struct Entry {
        QPointer<QObject> target;
        QByteArray property;
        QStringList texts;
    };
    QPointer<LanguageDispatcher> m_dispatcher;
    QVector<Entry> m_entries;
};

} // namespace velto::frame
