// A dialog as its behaviour sees it. Every dialog of the tool is written once
// against this; the Win32 implementation drives the real controls, the
// in-memory one (tests) keeps the same state, built from the same resource
// script, and fails loudly when code touches a control the template lacks.
//
// Principles:
// - Controls are named by their template IDs; lists are filled only by
//   inserting rows at explicit indices, and only indices are ever read back.
// - Selecting an index the list does not have leaves it with no selection;
//   a list without a selection reads as -1.
// - Message boxes are shown by the dialog that owns them.
#pragma once

#include <string>

// Message box styles and answers, with the platform's values.
constexpr unsigned BoxOk = 0x00;
constexpr unsigned BoxYesNo = 0x04;
constexpr unsigned BoxIconQuestion = 0x20;
constexpr unsigned BoxIconExclamation = 0x30;
constexpr unsigned BoxIconInformation = 0x40;
constexpr int AnswerOk = 1;
constexpr int AnswerCancel = 2;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;

// Notification codes and command IDs the behaviours look at.
constexpr int CbnSelChange = 1;
constexpr int IdOk = 1;
constexpr int IdCancel = 2;

class Dialog {
 public:
  virtual ~Dialog() = default;

  // Combo boxes.
  virtual void InsertRow(int id, int index, const std::string& text) = 0;
  virtual void ClearRows(int id) = 0;
  virtual int RowCount(int id) = 0;
  virtual void SelectRow(int id, int index) = 0;
  virtual int SelectedRow(int id) = 0;

  // Check boxes and radio buttons.
  virtual void SetChecked(int id, bool checked) = 0;
  virtual bool IsChecked(int id) = 0;

  // Any control.
  virtual void SetEnabled(int id, bool enabled) = 0;
  virtual bool IsEnabled(int id) = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual std::string GetText(int id) = 0;

  // The tab strip.
  virtual void InsertTab(int id, int index, const std::string& text) = 0;
  virtual int SelectedTab(int id) = 0;

  // The dialog itself.
  virtual int ShowBox(const std::string& text, const std::string& title, unsigned style) = 0;
  virtual void OpenChild(int templateId) = 0;  // modal, owned by this dialog; returns when it has ended
  virtual void End(int result) = 0;            // end the modal loop with this result
  virtual void Destroy() = 0;                  // destroy the window (ends a modal loop too)
  virtual void Centre() = 0;                   // CentreWindow: centre on the desktop and show
};
