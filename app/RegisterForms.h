#pragma once

namespace tkavlo {

// Registers the working windows of every module with the main window's opener.
// Each module that brings windows adds its one call here; the NFC-e road of
// "Finalizar" is plugged in here too.
void registerForms();

} // namespace tkavlo
