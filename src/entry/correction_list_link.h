#pragma once
// Connects the ledger screens' account view to the correction list. The
// ledger screens (quilbo_books) build on the day sheet's library, so the
// list cannot be reached from there; the program (and the end-to-end
// tests), which link both, install the opener once at start, beside the
// screen links:
//
//   entry::InstallCorrectionListOpener();
//
// Header only: include it where quilbo_books and quilbo_entry are both
// linked.
#include <QComboBox>

#include "books/LedgerScreen.h"
#include "entry/InpSoukanjoMotchoH.h"

namespace quilbo::entry {

inline void InstallCorrectionListOpener() {
  books::SetCorrectionListOpener([](books::LedgerScreen* ledger) {
    ui::Screen::open<InpSoukanjoMotchoH>(
        ledger, ui::OpenerMode::Hide,
        LedgerChoices{ledger->cmbTaisyoKamoku1->currentText(), ledger->cmbTaisyoNenTuki1->currentText(),
                      ledger->cmbTaisyoNenTuki2->currentText()});
  });
}

}  // namespace quilbo::entry
