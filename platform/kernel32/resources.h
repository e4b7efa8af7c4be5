// kernel32 resource functions: the resources compiled from the program's resource
// script and linked into the executable (see tx_link_resources in res/CMakeLists.txt). They
// belong to the program module, GetModuleHandleA(NULL); NULL stands for it too where Windows
// says so. No other module carries resources.
//
// Export list (what is offered, and how much of Windows it covers):
//   FindResourceA/W, FindResourceExA/W   types and names as MAKEINTRESOURCE ordinals or strings
//                      (case-insensitive; "#123" is ordinal 123). A given language must match
//                      exactly; language 0 (and FindResourceA/W) choose, in this order: the
//                      neutral language 0, the machine's language (from its code page: 949
//                      Korean 1042, 932 Japanese 1041, 936 Chinese 2052, 950 Chinese 1028,
//                      otherwise English 1033), English 1033, then the first in the script.
//                      Errors 1812 (module without resources), 1813, 1814, 1815.
//   LoadResource, SizeofResource, LockResource   the linked bytes, read-only, never freed
#pragma once

#include "platform/errors.h"
#include "platform/machine/res_file.h"
#include "platform/types.h"

// Standard resource types.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_MANIFEST MAKEINTRESOURCE(24)

// Language identifiers: primary language in the low 10 bits, sub-language above.
#define MAKELANGID(primary, sub) (static_cast<WORD>((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary)))
#define PRIMARYLANGID(lang) (static_cast<WORD>(lang) & 0x3FF)
#define SUBLANGID(lang) (static_cast<WORD>(lang) >> 10)
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_KOREAN 0x12
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_KOREAN 0x01

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resourceData);

// What user32's resource functions use of kernel32's, no Windows export: the program module's
// linked resources as the finder keeps them, so that a loaded accelerator table, icon or string
// block is the entry itself.
namespace platform {

// Language 0 asks for the layer's choice (see kernel32/resources.h).
constexpr WORD kAnyLanguage = 0;

// Finds a resource of the module; on failure sets the Windows error and gives nullptr.
const ResourceEntry* find_resource(HMODULE module, const ResourceId& type, const ResourceId& name,
                                   WORD language);

// The entry an HRSRC stands for, or nullptr when it is none of the program's.
const ResourceEntry* entry_from_handle(HRSRC handle);

// A type or name argument of an A or W call: MAKEINTRESOURCE ordinal, "#123" or a string.
ResourceId resource_id_from(LPCSTR id);
ResourceId resource_id_from(LPCWSTR id);

}  // namespace platform
