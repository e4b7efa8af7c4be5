// Machine settings: the registry key Software\talvex_v30 of the current user first, the
// shared settings file C:\talvex\bin\txconfig.ini (section [config]) second. The controller
// never writes either; other programs of the product fill them.
#pragma once

#include <string>

#include "platform/win32.h"

#define TX_REGISTRY_KEY "Software\\talvex_v30"
#define TX_CONFIG_SECTION "config"
#define TX_SETTING_BUFFER 1024  // every read: a cleared buffer of this size, passed as one less

// Assigns out only when the value was read; shorter data than four bytes is zero-extended.
void ReadRegistryDword(const char* name, DWORD& out);
// Copies the stored bytes of "hospitalid" into out (TX_SETTING_BUFFER bytes, cleared by the
// caller) when the value was read. A value stored without its NUL (a writer that passed
// strlen() as the size) still ends within the cleared buffer when it is shorter than the
// buffer; only one that fills all of it without a NUL counts as absent, as no text could end in it.
void ReadRegHospitalId(char* out);
std::string ReadConfigString(const char* key);
std::string LookupHospitalId();
int LookupChartCode();
// Creates every prefix of path that ends in a separator; 1 when the last of them exists. A
// path of MAX_PATH characters or more gives 0, its prefixes within the first 259 characters
// created all the same.
int CreateDirectoryPath(const char* path);
