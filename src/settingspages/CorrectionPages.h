#pragma once
// Makes the measurement page "Preference", the GPS correction page "frmOpCorrectSet", the business motorcycle page
// "frmBusinessBikeSet" and the GPS preference page "frmGpsPreferenceConfig" pages of the
// settings window. Called once at start-up.
void RegisterCorrectionPages();
