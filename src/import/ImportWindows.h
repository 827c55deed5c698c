#pragma once
// Registers the import windows' forms with the window registry ("frmFlashData").
void RegisterImportWindowForms();
