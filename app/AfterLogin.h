#pragma once

namespace tkavlo {

// The work done once the main window is shown after a successful login, in this order: the
// watch over the NFC-e issued in contingency started, its first run (in the background) settling
// the company's NFC-e left without an answer and transmitting the offline ones, news told in
// notices; the administrator told of IBS/CBS rates not yet published, the reminder of numbers to
// void (lembraLacunas).
void registerAfterLogin();

} // namespace tkavlo
