// The tests' HTTPS server uses the development certificates zupatch serve
// makes: a throwaway authority and a certificate for 127.0.0.1 and localhost.
#pragma once

#include "zu/dev/loopback_certificates.h"

namespace zu::test {

using TestCertificates = zu::dev::LoopbackCertificates;

}  // namespace zu::test
