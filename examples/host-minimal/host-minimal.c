/* host-minimal: the least a host of the VELTO R206 plug-in does. It opens an SQLite host
 * database that velto-host's kit made, hands it to the plug-in and prints R206 of one load
 * list of company 1 to a PDF file.     host-minimal DATABASE ROMANEIO PDF */
#include <velto_plugin.h>

#include <dlfcn.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>

/* The ERP keeps the routines that the plug-in's statements call in its database; on SQLite
 * the host registers them. Here each one is an SQL expression of its arguments ?1, ?2, ?3. */
static void routine(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_stmt *stmt = NULL;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), sqlite3_user_data(ctx), -1, &stmt, NULL) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(sqlite3_context_db_handle(ctx)), -1);
        return;
    }
    for (int i = 0; i < argc; ++i)
        sqlite3_bind_value(stmt, i + 1, argv[i]);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(stmt, 0));
    sqlite3_finalize(stmt);
}

static const char *const kSchemas[] = {"velto_fis", "velto_ven", "velto_fin", "velto_pcp", "velto_mat"};

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s DATABASE ROMANEIO PDF\n", argv[0]);
        return 2;
    }
    /* The kit's database: one file per Oracle schema beside the main one, and a session table of
     * the connection's own, into which the host writes the hand-over rows. */
    sqlite3 *db = NULL;
    int ok = sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) == SQLITE_OK;
    for (size_t i = 0; ok && i < sizeof kSchemas / sizeof *kSchemas; ++i) {
        char *sql = sqlite3_mprintf("ATTACH '%q.%s.db' AS %s", argv[1], kSchemas[i], kSchemas[i]);
        ok = sqlite3_exec(db, sql, NULL, NULL, NULL) == SQLITE_OK;
        sqlite3_free(sql);
    }
    ok = ok && sqlite3_exec(db, "ATTACH ':memory:' AS velto;"
                                "CREATE TABLE velto.velto_session(name TEXT NOT NULL, c_value TEXT, n_value REAL);"
                                "INSERT INTO velto.velto_session VALUES ('*BDE*LANGUAGE', '1', 1),"
                                " ('*BDE*USER NAME', 'host-minimal', 2)", NULL, NULL, NULL) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "VELTO__PERMISSAO_EMPRESA", 1, SQLITE_UTF8, (void *)
        "select coalesce((select permite = 1 from velto_fis.permissao_empresa where codigo_empresa = ?1), 0)",
        routine, NULL, NULL) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "VELTO_PCP__PKG_PARAMETROS__FORMATA_COD_RASTREABILIDADE", 3, SQLITE_UTF8, (void *)
        "select printf('%04d', ?2) || strftime('%d%m', ?3 + 2415018.5) || substr(strftime('%Y', ?3 + 2415018.5), 3)"
        " || printf('%02d', ?1)", routine, NULL, NULL) == SQLITE_OK;
    if (!ok) {
        fprintf(stderr, "host-minimal: %s: %s\n", argv[1], sqlite3_errmsg(db));
        return 1;
    }

    /* The plug-in is loaded by the path that its package gives (VeltoR206_PLUGIN). */
    void *plugin = dlopen(VELTO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        fprintf(stderr, "host-minimal: %s\n", dlerror());
        return 1;
    }
    VeltoDBSyncFn dbSync = (VeltoDBSyncFn)dlsym(plugin, "DBSync");
    VeltoPrintR206PdfFn printPdf = (VeltoPrintR206PdfFn)dlsym(plugin, "VeltoPrintR206Pdf");
    VeltoLastErrorFn lastError = (VeltoLastErrorFn)dlsym(plugin, "VeltoLastError");
    VeltoLibExitFn libExit = (VeltoLibExitFn)dlsym(plugin, "LibExit");
    VeltoVersionFn version = (VeltoVersionFn)dlsym(plugin, "VeltoVersion");
    if (!dbSync || !printPdf || !lastError || !libExit || !version) {
        fprintf(stderr, "host-minimal: %s is not the R206 plug-in\n", VELTO_PLUGIN_PATH);
        return 1;
    }

    VeltoDbHandle handle = {VELTO_DB_HANDLE_MAGIC, VELTO_DB_SQLITE, db};
    dbSync(NULL, &handle, NULL);
    int written = *lastError() == '\0'
                  && printPdf(1, atoll(argv[2]), "", "", "", 0 /* SIF */, argv[3]);
    if (written)
        printf("R206 of load list %s written to %s by plug-in %s\n", argv[2], argv[3], version());
    else
        fprintf(stderr, "host-minimal: R206 was not printed: %s\n", lastError());
    libExit();
    /* The connection stays open until the plug-in has let it go. */
    dlclose(plugin);
    sqlite3_close(db);
    return written ? 0 : 1;
}
