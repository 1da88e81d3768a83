#include "shell/PortugueseTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tkavlo;

// Qt's own texts (standard buttons, file and print dialogs) come from its translations:
// without them a cashier meets "Cancel", "Look in" and "File name".
TEST(PortugueseTranslations, QtsOwnButtonsSpeakPortuguese)
{
    ASSERT_TRUE(installPortugueseTranslations(*QCoreApplication::instance()))
        << "qtbase_pt_BR.qm not found: install qt6-translations-l10n";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Cancelar"));
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Salvar"));
}
