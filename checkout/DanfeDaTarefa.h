#pragma once
#include "checkout/NfceIssue.h"
#include "receipt/TDANFCeReport.h"

namespace tkavlo {

// The DANFE component as the first finalisation layout sets it for a job: the engine's document,
// the company's printer, no preview, the month's PDF folder, margins top/bottom 0.8, left 1.5,
// right 0.5; decimals, masks and the item font keep the component's defaults (2, ",0.00",
// "Lucida Console").
receipt::TDANFCeReport danfeDaTarefa(const checkout::NfceDanfeJob &job);

} // namespace tkavlo
