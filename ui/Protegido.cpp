/*
 * Turns exceptions from an action into an error box and a false result.
 */
#include "ui/Protegido.h"
#include "sale/NumeroDigitado.h"

#include "data/DbError.h"
#include "ui/Dialogs.h"

namespace tkavlo {

bool executaProtegido(const std::function<void()> &acao)
{
    try {
        acao();
        return true;
    } catch (const ErroConversao &e) {
        dialogs().error(e.message());
    } catch (const DbError &e) {
        dialogs().error(e.message());
    } catch (const std::exception &e) {
        // Stands last because it would also catch derived types; what() is read as UTF-8, matching
        // QString::toStdString().
        dialogs().error(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace tkavlo
