// The Windows form: trusted authorities are the certificates of the local machine's "ROOT"
// system store (learn.microsoft.com, "System Store Locations": CERT_SYSTEM_STORE_LOCAL_MACHINE;
// the current user's ROOT store would ask the user to confirm each addition). The store outlives
// the case's drive C:, so the authority is taken out again when the object ends.
#include <windows.h>
#include <wincrypt.h>

#include <stdexcept>
#include <vector>

#include "tests/support/test_ca.h"

namespace txtest {

namespace {

HCERTSTORE open_root_store() {
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "ROOT");
  if (!store) throw std::runtime_error("cannot open the ROOT store: error " + std::to_string(GetLastError()));
  return store;
}

// The DER bytes of a PEM certificate.
std::vector<BYTE> der_of(const std::string& pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                            nullptr, nullptr)) {
    throw std::runtime_error("not a PEM certificate");
  }
  std::vector<BYTE> der(size);
  CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                       nullptr, nullptr);
  der.resize(size);
  return der;
}

}  // namespace

void TestCa::trust() {
  std::vector<BYTE> der = der_of(machine_.read_file(folder_ + "\\ca.pem"));
  HCERTSTORE store = open_root_store();
  BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                                CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  DWORD error = GetLastError();
  CertCloseStore(store, 0);
  if (!added) throw std::runtime_error("cannot add the test authority: error " + std::to_string(error));
  trusted_ = true;
}

TestCa::~TestCa() {
  if (!trusted_) return;
  std::vector<BYTE> der = der_of(machine_.read_file(folder_ + "\\ca.pem"));
  PCCERT_CONTEXT ca = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
  HCERTSTORE store = open_root_store();
  if (PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, ca, nullptr)) {
    CertDeleteCertificateFromStore(found);  // frees `found` as well
  }
  CertFreeCertificateContext(ca);
  CertCloseStore(store, 0);
}

}  // namespace txtest
