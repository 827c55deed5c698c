#pragma once
// Small helpers for edit boxes and windows of the common module, shared by the windows.

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QWidget;

void SetMaxLength(QLineEdit* box, int n);
// Selects the whole text of the box; with highlight its background turns light yellow.
void SelectAllText(QLineEdit* box, bool highlight);
// Refills the combo: "(なし)" first, then the data sources with their engine as item data;
// the first entry selected.
void FillDsnList(QComboBox* combo);

// A click into a date box selects the whole section under it (year, month or day), as the
// Windows date picker does, so that the digits typed next replace it: Qt only places the
// cursor, and "2023" typed into the middle of "2024" makes no year and is dropped.
void SelectSectionOnClick(QDateTimeEdit* box);
