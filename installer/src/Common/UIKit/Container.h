// Controls that hold controls: the plain container (children laid over each
// other inside the inset), the vertical and horizontal layouts (children in
// a column or a row; fixed sizes first, the rest shared by the stretching
// children) and the tab layout (one page visible).
#pragma once

#include <memory>
#include <vector>

#include "Control.h"

namespace klp::ui {

class CContainer : public CControl {
 public:
  std::wstring GetClass() const override { return L"Container"; }

  void Add(std::unique_ptr<CControl> child);
  int Count() const { return static_cast<int>(items_.size()); }
  CControl* ItemAt(int index) const;
  int IndexOf(const CControl* child) const;

  void SetManager(CPaintManager* manager, CControl* parent) override;
  CControl* FindControl(const std::wstring& name) override;
  CControl* FindControlAt(POINT pt) override;
  void ForEach(const std::function<void(CControl*)>& visit) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const RECT& rc) override;
  void DoPaint(Gdiplus::Graphics& g, const RECT& clip) override;

 protected:
  RECT InnerRect(const RECT& rc) const;
  // Floating children: their pos is relative to this container's rectangle.
  void PlaceFloat(CControl* child, const RECT& rc);
  // Children in a column or a row (the two layouts below).
  void LayoutLine(const RECT& rc, bool vertical);

  std::vector<std::unique_ptr<CControl>> items_;
  Edges inset_;
  bool scaleInset_ = true;
  UINT childAlign_ = DT_LEFT, childVAlign_ = DT_TOP;
};

class CVerticalLayout : public CContainer {
 public:
  std::wstring GetClass() const override { return L"VerticalLayout"; }
  void SetPos(const RECT& rc) override { LayoutLine(rc, true); }
};

class CHorizontalLayout : public CContainer {
 public:
  std::wstring GetClass() const override { return L"HorizontalLayout"; }
  void SetPos(const RECT& rc) override { LayoutLine(rc, false); }
};

class CTabLayout : public CContainer {
 public:
  std::wstring GetClass() const override { return L"TabLayout"; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const RECT& rc) override;
  int GetCurSel() const { return current_; }
  bool SelectItem(int index);
  bool SelectItem(CControl* page);
  // Applies the selection to the pages once they are all added.
  void Finish();

 private:
  int current_ = 0;
};

}  // namespace klp::ui
