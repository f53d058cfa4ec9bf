#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace velto::frame {

// The grid pack's localiser (`cxLocalizer`): translations of the grid texts, read from an
// INI file of this layout:
//
//   [Languages]
//   Names=English, Portugues      ; sections that hold a language, in order (position 0, 1, ...)
//   [English]
//   cxSGridNoDataInfoText=<No data to display>
//   [Portugues]
//   cxSGridNoDataInfoText=<Nenhum dado para exibir>
//
// Grid code asks text(id, builtIn); while the localiser is inactive it answers builtIn.
class GridLocalizer
{
public:
    // Reads the file. Returns false, and changes nothing, when it is missing, unreadable or
    // not a well-formed INI file.
    bool loadFromFile(const QString &path);
    const QStringList &languages() const { return m_languages; }
    // Selects the language at `position` (clamped into the file's languages).
    void setLanguageIndex(int position);
    int languageIndex() const { return m_index; }
    void setActive(bool active) { m_active = active; }
    bool active() const { return m_active; }

    QString text(const QString &id, const QString &builtIn) const;

private:
    QStringList m_languages;
    QHash<QString, QHash<QString, QString>> m_texts;   // language section -> id -> text
    int m_index = 0;
    bool m_active = false;
};

// The grid text for `id` through the data module's localiser, or builtIn.
QString gridText(const QString &id, const QString &builtIn);

} // namespace velto::frame
