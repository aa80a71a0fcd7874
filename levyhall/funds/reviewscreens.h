#pragma once
// Registers the review screens of this module with the main window's
// registry (levyhall/shell/screenregistry.h): frmPayments, frmRefunds,
// frmAcceptCheckForService and frmReviewServices.

void RegisterReviewScreens();
