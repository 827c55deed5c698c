#pragma once
// Makes the GPS correction page "frmOpCorrectSet" and the business motorcycle page
// "frmBusinessBikeSet" pages of the settings window. Called once at start-up.
void RegisterCorrectionPages();
