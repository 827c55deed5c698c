#pragma once
// Small helpers for edit boxes and windows of the common module, shared by the windows.

class QComboBox;
class QLineEdit;
class QWidget;

void SetMaxLength(QLineEdit* box, int n);
// Selects the whole text of the box; with highlight its background turns light yellow.
void SelectAllText(QLineEdit* box, bool highlight);
// Refills the combo: "(なし)" first, then the data sources with their engine as item data;
// the first entry selected.
void FillDsnList(QComboBox* combo);
