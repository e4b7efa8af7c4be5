// The system messages whose parameters are pointers, from each message's reference page.
#include "platform/user32/pointer_messages.h"

#include <algorithm>
#include <array>

#include "platform/user32/user.h"

namespace platform::user {

namespace {

// Sorted. Control messages (edit, list box, combo box, scroll bar) are not listed: this layer
// has no controls, and its default procedure gives 0 for them without reading a parameter.
constexpr std::array<UINT, 27> kPointerMessages = {
    WM_CREATE,             // lParam: CREATESTRUCT
    WM_SETTEXT,            // lParam: the text
    WM_GETTEXT,            // lParam: the buffer
    WM_SETTINGCHANGE,      // lParam: the section or policy name
    WM_DEVMODECHANGE,      // lParam: the device name
    WM_GETMINMAXINFO,      // lParam: MINMAXINFO
    WM_DRAWITEM,           // lParam: DRAWITEMSTRUCT
    WM_MEASUREITEM,        // lParam: MEASUREITEMSTRUCT
    WM_DELETEITEM,         // lParam: DELETEITEMSTRUCT
    WM_COMPAREITEM,        // lParam: COMPAREITEMSTRUCT
    WM_WINDOWPOSCHANGING,  // lParam: WINDOWPOS
    WM_WINDOWPOSCHANGED,   // lParam: WINDOWPOS
    WM_COPYDATA,           // lParam: COPYDATASTRUCT
    WM_NOTIFY,             // lParam: NMHDR
    WM_HELP,               // lParam: HELPINFO
    WM_STYLECHANGING,      // lParam: STYLESTRUCT
    WM_STYLECHANGED,       // lParam: STYLESTRUCT
    WM_NCCREATE,           // lParam: CREATESTRUCT
    WM_NCCALCSIZE,         // lParam: NCCALCSIZE_PARAMS or RECT
    WM_GETDLGCODE,         // lParam: MSG, or NULL
    WM_NEXTMENU,           // lParam: MDINEXTMENU
    WM_SIZING,             // lParam: RECT
    WM_MOVING,             // lParam: RECT
    WM_DEVICECHANGE,       // lParam: DEV_BROADCAST_HDR, for the events from 0x8000 up
    WM_MDICREATE,          // lParam: MDICREATESTRUCT
    WM_MDIGETACTIVE,       // lParam: BOOL, or NULL
    WM_ASKCBFORMATNAME,    // lParam: the buffer
};
static_assert(std::is_sorted(kPointerMessages.begin(), kPointerMessages.end()));

// WM_DEVICECHANGE events below this carry no data (DBT_DEVNODES_CHANGED, DBT_QUERYCHANGECONFIG, ...).
constexpr WPARAM kFirstDeviceEventWithData = 0x8000;

}  // namespace

bool carries_pointers(UINT message, WPARAM wParam) {
  if (!std::binary_search(kPointerMessages.begin(), kPointerMessages.end(), message)) return false;
  return message != WM_DEVICECHANGE || wParam >= kFirstDeviceEventWithData;
}

}  // namespace platform::user
