#pragma once
// The batch dialogs' factories in the window registry.
void RegisterBatchForms();
