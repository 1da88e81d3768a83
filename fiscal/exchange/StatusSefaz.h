#pragma once
// The sets of the authority's status codes (cStat) the till decides by. Every decision on a
// cStat reads one of these; nothing else lists codes by hand.
namespace tkavlo::fiscal::exchange {

// Use authorised: 100, and 150 for a document authorised out of time.
constexpr bool statusAutorizado(int c) { return c == 100 || c == 150; }
// Use denied: the number is spent and the document may never be issued again.
constexpr bool statusDenegado(int c) { return c == 110 || c == 301 || c == 302 || c == 303; }
// The authority processed the document: authorised or denied, either is final.
constexpr bool statusProcessado(int c) { return statusAutorizado(c) || statusDenegado(c); }
constexpr bool statusConfirmado(int c) { return statusProcessado(c); }
// The document is cancelled (by the cancellation answer or event).
constexpr bool statusCancelado(int c) { return c == 101 || c == 135 || c == 151 || c == 155; }
// The service is paused (108 for a short time, 109 without forecast): it processed nothing.
constexpr bool statusParalisado(int c) { return c == 108 || c == 109; }
// A status of the batch rather than of its document: 103 received, 104 processed, 105 in process.
constexpr bool statusDoLote(int c) { return c == 103 || c == 104 || c == 105; }
// The key is already in use (an earlier send of it reached the authority): only a query settles it.
constexpr int kStatusChaveEmUso = 204;
// The sender is refusing traffic for a while: the same document goes again later.
constexpr int kStatusConsumoIndevido = 656;
// A definite rejection: a status the till knows to be one (201-999 of the manual but 204, the key
// already in use, and the denials; 1000-1199, the reform's rejections). Any other status it does
// not know is no verdict.
constexpr bool statusRejeicao(int c) {
    return (c >= 201 && c <= 999 && c != kStatusChaveEmUso && !statusProcessado(c)) || (c >= 1000 && c <= 1199);
}
// Status codes the till knows besides the rejections: results of the services, authorisations,
// denials, cancellations and events.
constexpr bool statusConhecido(int c) {
    return statusRejeicao(c) || statusProcessado(c) || statusCancelado(c) || c == kStatusChaveEmUso ||
           (c >= 102 && c <= 109) || c == 111 || c == 112 || c == 124 || c == 128 || c == 136;
}

}  // namespace tkavlo::fiscal::exchange
