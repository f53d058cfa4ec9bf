/* The entry points of the VELTO R206 plug-in (libvelto_r206.so).
 *
 * Calling order: load the library; write the session rows into velto.velto_session
 * through the host's connection and call DBSync with its handle; call the report export
 * any number of times; call LibExit; unload. Every function runs on the host's GUI thread
 * and never lets a failure escape: failures go to the library's error dialog (or to a
 * plain message box before the first DBSync), and VeltoLastError returns the last one.
 */
#ifndef VELTO_PLUGIN_H
#define VELTO_PLUGIN_H

#include "velto_db_handle.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VELTO_BUILDING_PLUGIN)
#define VELTO_PLUGIN_API __attribute__((visibility("default")))
#else
#define VELTO_PLUGIN_API
#endif

/* Hands the host's open connection to the library. Only `handle` is read; the library
 * reads and deletes the hand-over rows, takes its connection parameters and language from
 * them, and runs every query on that connection until LibExit. */
VELTO_PLUGIN_API void DBSync(void *reserved1, const VeltoDbHandle *handle, void *reserved2);

/* Opens report R206. Non-zero `modal`: returns when the user has closed it. Only `modal`
 * is read. */
VELTO_PLUGIN_API void Ex_F_RRelatorioEmbarqueRastreabilidade_v2(void *reserved, unsigned char modal);

/* Frees everything the library created. Calling it again does nothing. */
VELTO_PLUGIN_API void LibExit(void);

/* The text (UTF-8, owned by the library, valid until the next call into it) of the last
 * failure that an entry point or a library window handled; "" when there was none. */
VELTO_PLUGIN_API const char *VeltoLastError(void);

/* The active language: 1 Portuguese, 2 Spanish, 3 English (as DBSync set it). */
VELTO_PLUGIN_API int VeltoActiveLanguage(void);

/* Prints report R206 for company `company` and load list `romaneio` straight to the PDF file
 * `pdfPath` (PDF/A-1b, with title, author and creation date), without showing a window.
 * `layout`: 0 the certificate layout ("SIF"), 1 the origin-check layout ("Conferência").
 * `rastreabilidade` and `certificado` (at most 25 characters, code points) and `emitido`
 * ("DD/MM/YYYY" or empty) are the header texts, one line each; NULL counts as empty. All texts
 * are UTF-8. Needs DBSync first. A company that the user may not print for, a load list without
 * rows, a header text with a line break, tab or other control character, or bad arguments are
 * refused. Returns 1 when the file was written, 0 otherwise with the reason in VeltoLastError;
 * no dialog is shown either way. */
VELTO_PLUGIN_API int VeltoPrintR206Pdf(int company, long long romaneio, const char *rastreabilidade,
                                       const char *emitido, const char *certificado, int layout,
                                       const char *pdfPath);

/* The library's version, "MAJOR.MINOR.PATCH" (for example "1.0.0"): static text, never NULL.
 * It may be called at any time, also before DBSync and after LibExit. */
VELTO_PLUGIN_API const char *VeltoVersion(void);

typedef void (*VeltoDBSyncFn)(void *, const VeltoDbHandle *, void *);
typedef void (*VeltoReportFn)(void *, unsigned char);
typedef void (*VeltoLibExitFn)(void);
typedef const char *(*VeltoLastErrorFn)(void);
typedef int (*VeltoActiveLanguageFn)(void);
typedef int (*VeltoPrintR206PdfFn)(int, long long, const char *, const char *, const char *, int, const char *);
typedef const char *(*VeltoVersionFn)(void);

#ifdef __cplusplus
}
#endif

#endif
