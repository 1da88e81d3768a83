/*
 * Blocks SIGPIPE in the calling thread while the object lives, then discards one raised meanwhile.
 * The mask is per thread, so construction and destruction must happen on the same thread.
 */
#include "fiscal/exchange/SigpipeRetido.h"

#include <pthread.h>

#include <ctime>

namespace tkavlo::fiscal::exchange {

namespace {

sigset_t soSigpipe() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGPIPE);
    return s;
}

bool sigpipePendente() {
    sigset_t pendentes;
    sigemptyset(&pendentes);
    return sigpending(&pendentes) == 0 && sigismember(&pendentes, SIGPIPE) == 1;
}

}  // namespace

SigpipeRetido::SigpipeRetido() {
    const sigset_t s = soSigpipe();
    pthread_sigmask(SIG_BLOCK, &s, &mascaraAnterior_);
    jaPendente_ = sigpipePendente();
}

SigpipeRetido::~SigpipeRetido() {
    // A signal already pending at construction is not ours to discard.
    if (!jaPendente_ && sigpipePendente()) {
        const sigset_t s = soSigpipe();
        const timespec nenhumaEspera{0, 0};
        // Must run before the mask is restored, or the pending signal would be delivered; the zero
        // time-out keeps it from waiting.
        sigtimedwait(&s, nullptr, &nenhumaEspera);
    }
    pthread_sigmask(SIG_SETMASK, &mascaraAnterior_, nullptr);
}

}  // namespace tkavlo::fiscal::exchange
