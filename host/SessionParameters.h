#pragma once

// What the host writes into the hand-over rows about its own connection.

#include <QString>

namespace velto::host {

// The connection string as the "SERVER NAME" row shows it: every keyword that is set, in
// libpq's order, except the secrets (every keyword libpq marks as one: password,
// sslpassword, ...). An unreadable string gives "".
QString conninfoWithoutSecrets(const QString &conninfo);

} // namespace velto::host
