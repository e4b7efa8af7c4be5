// ole32: apartments per thread, the class table and object creation, the task allocator.
#include "platform/ole32/com.h"

#include <cstdlib>
#include <mutex>
#include <vector>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// A thread's COM state: how many counted initialisations are open, and their model.
struct Apartment {
  int count = 0;
  bool multithreaded = false;
};
thread_local Apartment t_apartment;

struct ClassEntry {
  CLSID clsid;
  platform::ClassFactory create;
};

// Filled while static objects are made, before any thread could ask; the lock keeps a late
// registration safe all the same.
struct ClassTable {
  std::mutex lock;
  std::vector<ClassEntry> entries;
};

ClassTable& class_table() {
  static ClassTable table;
  return table;
}

platform::ClassFactory factory_of(REFCLSID clsid) {
  ClassTable& table = class_table();
  std::lock_guard<std::mutex> hold(table.lock);
  for (const ClassEntry& entry : table.entries) {
    if (entry.clsid == clsid) return entry.create;
  }
  return nullptr;
}

}  // namespace

void platform::register_class(REFCLSID clsid, ClassFactory create) {
  ClassTable& table = class_table();
  std::lock_guard<std::mutex> hold(table.lock);
  for (const ClassEntry& entry : table.entries) {
    if (entry.clsid == clsid) return;
  }
  table.entries.push_back(ClassEntry{clsid, create});
}

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved) return E_INVALIDARG;
  const bool multithreaded = (dwCoInit & COINIT_APARTMENTTHREADED) == 0;
  if (t_apartment.count == 0) {
    t_apartment.count = 1;
    t_apartment.multithreaded = multithreaded;
    return S_OK;
  }
  if (t_apartment.multithreaded != multithreaded) return RPC_E_CHANGED_MODE;
  ++t_apartment.count;
  return S_FALSE;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_apartment.count > 0) --t_apartment.count;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (t_apartment.count == 0) return CO_E_NOTINITIALIZED;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  platform::ClassFactory create = factory_of(rclsid);
  return create ? create(riid, ppv) : REGDB_E_CLASSNOTREG;
}

LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }
