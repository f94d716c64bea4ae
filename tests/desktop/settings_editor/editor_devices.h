#pragma once

#include "platform/firebird/transaction.h"

#include <QString>
#include <utility>

namespace settings_editor_test {

// The two devices the editor's tests choose between: "Becken A" (1) and "Becken B" (2).
inline void addTwoDevices(fb::Transaction &tr)
{
    for (const auto &[id, name] : {std::pair{1, "Becken A"}, std::pair{2, "Becken B"}}) {
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, "
                                  "COMPORT, IP_ADRESSE, PORT, GERAETE_TYP) "
                                  "VALUES (?, TRUE, ?, 0, '127.0.0.1', 4001, 0)"),
                   {id, QString::fromLatin1(name)});
    }
}

} // namespace settings_editor_test
