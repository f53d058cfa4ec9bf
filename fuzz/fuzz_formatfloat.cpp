// Display pictures of numbers ("##,###,##0.00", sections for negative and zero, quoted text)
// and the plain number text.
// Input: a number, a newline, a picture, a newline, a locale name.

#include "FuzzInput.h"

#include "db/FormatFloat.h"

#include <cmath>

using namespace velto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> f = fuzz::fields(data, size, 3);
    const double value = f[0].toDouble();
    const QLocale locale(f[2]);

    db::formatFloat(f[1], value, locale);
    const QString plain = db::formatNumber(value, locale);
    fuzz::check(db::formatFloat(QString(), value, locale) == plain, "an empty picture is not the plain number", plain);
    if (std::isfinite(value)) {
        // The plain text keeps 15 significant digits, as the host writes numbers (the largest
        // numbers round up beyond the largest double).
        QString c = plain;
        c.replace(locale.decimalPoint(), QLatin1String("."));
        bool ok = false;
        const double back = c.toDouble(&ok);
        fuzz::check((ok && std::fabs(back - value) <= std::fabs(value) * 1e-14) || std::isinf(back), "the plain number does not read back",
                    f[0] + QLatin1String(" -> ") + plain);
    }
    return 0;
}
