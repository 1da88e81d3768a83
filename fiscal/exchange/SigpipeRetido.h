#pragma once
// OpenSSL writes to the socket with write(): a server that closes the connection while the
// request is still going out would raise SIGPIPE, whose default action ends the till. While an
// instance lives, SIGPIPE is blocked in this thread; one raised meanwhile is discarded and the
// write simply fails (EPIPE). Other threads and the process's handlers are left untouched.
#include <csignal>

namespace tkavlo::fiscal::exchange {

class SigpipeRetido {
public:
    SigpipeRetido();
    ~SigpipeRetido();
    SigpipeRetido(const SigpipeRetido&) = delete;
    SigpipeRetido& operator=(const SigpipeRetido&) = delete;

private:
    sigset_t mascaraAnterior_;
    bool jaPendente_ = false;  // raised before: not ours to discard
};

}  // namespace tkavlo::fiscal::exchange
