#pragma once
// Why a row of a list is refused, in the window's words: the add window's messages, and what is
// wrong with a date or a cell.
#include <QString>

#include "data/import/list_import.h"

namespace sitora::ui {

QString RefusalText(const data::RowRefusal& refusal);

}  // namespace sitora::ui
