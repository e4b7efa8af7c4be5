// Aws::Client::AWSAuthV4Signer: Signature Version 4. Public here are its payload-signing
// policy and its clock skew; the client signs with it internally.
//
// Never asks for UNSIGNED-PAYLOAD, but as in the SDK a request over plain HTTP is signed with
// its payload's SHA-256 all the same, since nothing else would protect the body in transit.
#pragma once

#include <atomic>
#include <chrono>

namespace Aws {
namespace Client {

class AWSAuthV4Signer {
 public:
  enum class PayloadSigningPolicy {
    RequestDependent,  // as the request asks; for S3 uploads as for Never
    Always,
    Never
  };

  // How far the service's clock is ahead of the local one (negative: behind). Requests are
  // signed at the local time plus this, so that a computer with a wrong clock still signs
  // within the 15 minutes that S3 allows. The client sets it from a clock-skew answer.
  void SetClockSkew(const std::chrono::milliseconds& clockSkew) { m_clockSkewMs = clockSkew.count(); }
  std::chrono::milliseconds GetClockSkew() const { return std::chrono::milliseconds(m_clockSkewMs.load()); }

 private:
  // Atomic: one client may serve several threads, as the SDK's may.
  std::atomic<long long> m_clockSkewMs{0};
};

}  // namespace Client
}  // namespace Aws
