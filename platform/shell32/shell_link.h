// shell32: the shell link object (CLSID_ShellLink) and its IShellLinkA interface.
//
// Export list (what is offered, and how much of Windows it covers):
//   CoCreateInstance(CLSID_ShellLink, ..., IID_IShellLinkA | IID_IPersistFile | IID_IUnknown)
//   IShellLinkA   SetPath (made a full path; the target's attributes, times and size are read
//                 then, zero for a missing target), GetPath (fFlags ignored; the find data holds
//                 the target's name, attributes, times and size), SetWorkingDirectory,
//                 SetArguments, SetDescription, SetIconLocation, SetShowCmd, SetHotkey and their
//                 getters; getters truncate to the buffer with a NUL. SetRelativePath stores the
//                 text. GetIDList, SetIDList and Resolve give E_NOTIMPL.
//   IPersistFile  Save writes the [MS-SHLLINK] binary file (see platform/shell32/lnk_format.h) with
//                 CREATE_ALWAYS through the file functions (the wide name in the machine's code
//                 page); a refused file gives HRESULT_FROM_WIN32 of its error (E_ACCESSDENIED for
//                 a folder the user may not write). A NULL name saves to the remembered file,
//                 E_INVALIDARG without one. Load gives E_NOTIMPL.
#pragma once

#include <string>

#include "platform/ole32/com.h"
#include "platform/types.h"
#include "platform/user32/user.h"

// {00021401-0000-0000-C000-000000000046}
extern const CLSID CLSID_ShellLink;
// {000214EE-0000-0000-C000-000000000046}
extern const IID IID_IShellLinkA;

struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// IShellLinkA::GetPath flags.
#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4

class IShellLinkA : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd, DWORD fFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE* ppidl) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE pidl) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(LPSTR pszName, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR pszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR pszDir, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR pszDir) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArguments(LPSTR pszArgs, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR pszArgs) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHotkey(WORD* pwHotkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHotkey(WORD wHotkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetShowCmd(int* piShowCmd) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetShowCmd(int iShowCmd) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR pszIconPath, int iIcon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR pszPathRel, DWORD dwReserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE Resolve(HWND hwnd, DWORD fFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPath(LPCSTR pszFile) = 0;

 protected:
  ~IShellLinkA() = default;
};

// What the modules whose objects offer IShellLinkA as well (the Internet shortcut's) use of
// shell32, no Windows export.
namespace platform {

// The part of IShellLinkA that the shell link and the Internet shortcut keep alike: the
// description, working folder, icon, show command and hot key. Each object adds its target,
// arguments and relative path, and its file format.
class ShellLinkProperties : public IShellLinkA {
 public:
  HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE* ppidl) override {
    if (ppidl) *ppidl = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDescription(LPSTR pszName, int cch) override {
    return copy_text_out(description_, pszName, cch);
  }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR pszName) override { return set(description_, pszName); }
  HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR pszDir, int cch) override {
    return copy_text_out(working_dir_, pszDir, cch);
  }
  HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR pszDir) override { return set(working_dir_, pszDir); }
  HRESULT STDMETHODCALLTYPE GetHotkey(WORD* pwHotkey) override {
    if (!pwHotkey) return E_POINTER;
    *pwHotkey = hotkey_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHotkey(WORD wHotkey) override {
    hotkey_ = wHotkey;
    persisted_.changed();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetShowCmd(int* piShowCmd) override {
    if (!piShowCmd) return E_POINTER;
    *piShowCmd = show_command_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetShowCmd(int iShowCmd) override {
    show_command_ = iShowCmd;
    persisted_.changed();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) override {
    if (!piIcon) return E_POINTER;
    *piIcon = icon_index_;
    return copy_text_out(icon_path_, pszIconPath, cch);
  }
  HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR pszIconPath, int iIcon) override {
    icon_index_ = iIcon;
    return set(icon_path_, pszIconPath);
  }
  HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override { return E_NOTIMPL; }

 protected:
  ~ShellLinkProperties() = default;

  HRESULT set(std::string& field, LPCSTR text) {
    field = text_in(text);
    persisted_.changed();
    return S_OK;
  }

  PersistedFile persisted_;
  std::string description_;
  std::string working_dir_;
  std::string icon_path_;
  int icon_index_ = 0;
  int show_command_ = SW_SHOWNORMAL;
  WORD hotkey_ = 0;
};

}  // namespace platform
