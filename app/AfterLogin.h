#pragma once

namespace tkavlo {

// The work done once the main window is shown after a successful login, in this order: the
// company's NFC-e left without an answer settled (and a short list shown), the watch over the
// NFC-e issued in contingency started and a first transmission of them, the administrator told
// of IBS/CBS rates not yet published, the reminder of numbers to void (lembraLacunas).
void registerAfterLogin();

} // namespace tkavlo
