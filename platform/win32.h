// The one header product code includes for Windows: on a Windows compiler the Windows SDK's
// own headers, elsewhere the declarations of this layer, which implements the same subset
// over POSIX.
#pragma once

#ifdef _WIN32

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include <intshcut.h>
#include <objbase.h>
#include <share.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <stdio.h>
#include <tlhelp32.h>
#include <wininet.h>

#else

#include "platform/advapi32/registry.h"
#include "platform/crt/crt.h"
#include "platform/errors.h"
#include "platform/kernel32/kernel.h"
#include "platform/kernel32/kernel_codepage.h"
#include "platform/kernel32/profile.h"
#include "platform/kernel32/resources.h"
#include "platform/kernel32/toolhelp.h"
#include "platform/ole32/com.h"
#include "platform/shdocvw/internet_shortcut.h"
#include "platform/shell32/shell.h"
#include "platform/shell32/shell_file_operation.h"
#include "platform/shell32/shell_link.h"
#include "platform/types.h"
#include "platform/user32/user.h"
#include "platform/user32/user_resources.h"
#include "platform/wininet/internet.h"

#endif
