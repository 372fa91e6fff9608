#pragma once
// A drop-down box's items as the core's text list, and back: the histories
// of the folder, mask and home-link boxes live in the store as text lists.

#include <initializer_list>

#include "util/TextUtils.h"

class QComboBox;

namespace zelvora {

TStringList ItemsOf(const QComboBox* box);
// Replaces the drop-down items and keeps the box's text as it was.
void SetItems(QComboBox* box, const TStringList& items);
// An editable box "activates" the item its text matches when the text field
// loses the focus, as if the user had chosen it from the drop-down. Keeping
// that item current as the text changes leaves activation to real choices.
void KeepCurrentItemAtText(QComboBox* box);
// A fixed choice's items, one interface text each, named anew (after a
// language file) at the same index and without a signal. The box is made
// at least as wide as its longest name, so that no language's name is cut.
void ShowChoiceNames(QComboBox* box, std::initializer_list<int> textIds);

}  // namespace zelvora
