#pragma once
// Makes the report windows known: the report settings page "frmReportSet", opened in the
// settings window's page area. Called once at start-up.
void RegisterReportForms();
