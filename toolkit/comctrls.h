// The status bar and the page control with its tab sheets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls.h"

class TStatusBar;

// One field of a status bar. The last panel reaches to the bar's right end.
class TStatusPanel {
 public:
  const std::string& Text() const;
  void SetText(const std::string& Value);
  int Width() const;
  void SetWidth(int Value);

  // Made by the status bar alone.
  struct Impl;
  explicit TStatusPanel(std::unique_ptr<Impl> AImpl);
  ~TStatusPanel();

 private:
  friend struct tk::PrivateAccess;
  std::unique_ptr<Impl> d;
};

// A bar of text panels, aligned to the bottom of its parent unless told otherwise.
class TStatusBar : public TControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  TStatusPanel* AddPanel();
  int PanelCount() const;
  TStatusPanel* Panels(int Index) const;  // EListError for an index that is not in the list

  struct Impl;
};

class TTabSheet;

// Tabs, each with a page of controls; one page is shown at a time.
class TPageControl : public TControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int PageCount() const;
  TTabSheet* Pages(int Index) const;  // EListError for an index that is not in the list
  // The sheet whose page is shown, or nullptr.
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* Page);

  struct Impl;
};

// One tab of a page control and the page that holds its controls.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  void SetParent(TWinControl*) = delete;  // a sheet is placed with SetPageControl

  TPageControl* PageControl() const;
  // Appends the sheet as the last tab of the page control.
  void SetPageControl(TPageControl* Value);
  const std::string& Caption() const;
  void SetCaption(const std::string& Value);
  // A hidden tab cannot be chosen; hiding the shown one brings another forward.
  bool TabVisible() const;
  void SetTabVisible(bool Value);
  int PageIndex() const;

  struct Impl;
};
