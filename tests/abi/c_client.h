/* The C client's entry, called from the C++ test. */
#ifndef ABI_C_CLIENT_H
#define ABI_C_CLIENT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the number of failed checks; `report` tells the last one. */
int c_client_run(char *report, size_t size);

#ifdef __cplusplus
}
#endif

#endif
