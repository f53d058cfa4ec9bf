/*
 * Reads grid texts per language from an INI file and answers lookups by id. A successful load
 * replaces languages, texts and selected index together but leaves the active flag alone, so the
 * caller must also activate the localiser before lookups reach the loaded texts. A lookup that
 * finds no language, section or id falls back to the caller's text.
 */
#include "GridLocalizer.h"

#include "U_Datamodule_Library.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

Q_LOGGING_CATEGORY(lcLocalizer, "velto.frame.localizer", QtWarningMsg)

namespace velto::frame {

bool GridLocalizer::loadFromFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        qCInfo(lcLocalizer) << "no readable grid translation file at" << path;
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        qCWarning(lcLocalizer) << "grid translation file cannot be read:" << path;
        return false;
    }
    QStringList names;
    const QVariant listed = ini.value(QStringLiteral("Languages/Names"));
    // QSettings returns a list for `English, Portugues` but a plain string for a single name, so
    // both forms are accepted.
    if (listed.typeId() == QMetaType::QStringList)
        names = listed.toStringList();
    else if (!listed.toString().isEmpty())
        names << listed.toString();
    QHash<QString, QHash<QString, QString>> texts;
    for (QString &name : names) {
        // Trimmed in place, because text() later uses these same names as keys into the sections.
        name = name.trimmed();
        ini.beginGroup(name);
        QHash<QString, QString> &section = texts[name];
        const QStringList keys = ini.childKeys();
        for (const QString &key : keys) {
            // An unquoted text with commas reads back as a list: join it again.
            const QVariant v = ini.value(key);
            section.insert(key, v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", "))
                                                                     : v.toString());
        }
        ini.endGroup();
    }
    m_languages = names;
    m_texts = texts;
    m_index = 0;
    return true;
}

void GridLocalizer::setLanguageIndex(int position)
{
    // With two languages, 5 becomes 1 and -3 becomes 0; with none, the upper bound stays at 0.
    m_index = qBound(0, position, qMax(0, int(m_languages.size()) - 1));
}

QString GridLocalizer::text(const QString &id, const QString &builtIn) const
{
    // An empty language list still has index 0, so the size test keeps at() in range.
    if (!m_active || m_index >= m_languages.size())
        return builtIn;
    const auto section = m_texts.constFind(m_languages.at(m_index));
    if (section == m_texts.constEnd())
        return builtIn;
    return section->value(id, builtIn);
}

QString gridText(const QString &id, const QString &builtIn)
{
    if (!DataModule_Library)
        return builtIn;
    return DataModule_Library->cxLocalizer().text(id, builtIn);
}

} // namespace velto::frame
