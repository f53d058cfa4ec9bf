/* The native connection handle that a host passes to DBSync.
 *
 * The host opens its own database connection, fills one of these with the
 * backend's own connection object and passes its address. The plug-in runs
 * its queries on that connection but never closes it: the host owns it and
 * must keep it open until LibExit has returned.
 */
#ifndef VELTO_DB_HANDLE_H
#define VELTO_DB_HANDLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* "VLDB": lets the plug-in reject anything that is not one of these structs. */
#define VELTO_DB_HANDLE_MAGIC 0x564C4442u

typedef enum VeltoDbBackend {
    VELTO_DB_SQLITE = 1,   /* connection is a sqlite3* */
    VELTO_DB_POSTGRES = 2  /* connection is a PGconn* */
} VeltoDbBackend;

typedef struct VeltoDbHandle {
    uint32_t magic;      /* VELTO_DB_HANDLE_MAGIC */
    uint32_t backend;    /* a VeltoDbBackend value */
    void *connection;    /* the backend's open connection, owned by the host */
} VeltoDbHandle;

#ifdef __cplusplus
}
#endif

#endif
