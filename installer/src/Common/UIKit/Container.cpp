/*
 * Owns child controls and lays them out, paints, searches and hit-tests them as a tree. A
 * rectangle given to SetPos flows downwards: the plain container offers each child the whole inset
 * area less its padding, while LayoutLine measures the children in one pass and places them in a
 * second. Floating children bypass both schemes through PlaceFloat. Tab pages are switched by
 * their visible flags, which layout, painting and hit testing all respect.
 */
#include "Container.h"

#include <algorithm>

#include "PaintManager.h"
#include "Render.h"

namespace klp::ui {

void CContainer::Add(std::unique_ptr<CControl> child) {
  // The child learns its manager and parent before it joins the list; if it is a container, it
  // passes the manager on to its own children.
  child->SetManager(manager_, this);
  items_.push_back(std::move(child));
  NeedParentUpdate();
}

CControl* CContainer::ItemAt(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

int CContainer::IndexOf(const CControl* child) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<size_t>(i)].get() == child) return i;
  }
  return -1;
}

void CContainer::SetManager(CPaintManager* manager, CControl* parent) {
  CControl::SetManager(manager, parent);
  for (auto& item : items_) item->SetManager(manager, this);
}

CControl* CContainer::FindControl(const std::wstring& name) {
  // The search is depth first in child order, so of several controls with the same name the first
  // one met is returned.
  if (CControl* self = CControl::FindControl(name)) return self;
  for (auto& item : items_) {
    if (CControl* found = item->FindControl(name)) return found;
  }
  return nullptr;
}

CControl* CContainer::FindControlAt(POINT pt) {
  // A hidden container, or a point outside it, rules out the whole subtree, even a floating child
  // that reaches beyond this rectangle.
  if (!visible_ || !PtInRect(&rect_, pt)) return nullptr;
  // Floating children lie above the others, later children above earlier.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      // Pass 0 takes the floating children and pass 1 the rest.
      if ((*it)->IsFloat() != (pass == 0)) continue;
      if (CControl* hit = (*it)->FindControlAt(pt)) return hit;
    }
  }
  return this;
}

void CContainer::ForEach(const std::function<void(CControl*)>& visit) {
  visit(this);
  for (auto& item : items_) item->ForEach(visit);
}

void CContainer::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"inset") inset_ = ParseEdges(value);
  else if (name == L"DPIInset" || name == L"dpiinset") scaleInset_ = ParseBool(value);
  else if (name == L"childalign") childAlign_ = value == L"center" ? DT_CENTER : value == L"right" ? DT_RIGHT : DT_LEFT;
  else if (name == L"childvalign") childVAlign_ = value == L"vcenter" ? DT_VCENTER : value == L"bottom" ? DT_BOTTOM : DT_TOP;
  else CControl::SetAttribute(name, value);
}

RECT CContainer::InnerRect(const RECT& rc) const {
  auto s = [this](int v) { return scaleInset_ ? Scale(v) : v; };
  return {rc.left + s(inset_.left), rc.top + s(inset_.top), rc.right - s(inset_.right), rc.bottom - s(inset_.bottom)};
}

void CContainer::PlaceFloat(CControl* child, const RECT& rc) {
  const Edges& p = child->GetFloatPos();
  // The estimated size wins; a 0 in either direction falls back to the extent of pos. With pos
  // "10,20,110,60" at 150 % and no fixed size, the child sits 15 right and 30 down and measures
  // 150 by 60.
  SIZE size = child->EstimateSize({RectWidth(rc), RectHeight(rc)});
  if (size.cx == 0) size.cx = Scale(p.right - p.left);
  if (size.cy == 0) size.cy = Scale(p.bottom - p.top);
  const LONG left = rc.left + Scale(p.left), top = rc.top + Scale(p.top);
  child->SetPos({left, top, left + size.cx, top + size.cy});
}

void CContainer::SetPos(const RECT& rc) {
  // The base returns early for an unchanged rectangle, but the children below are still placed
  // again, so a changed visible flag takes effect without a resize.
  CControl::SetPos(rc);
  const RECT inner = InnerRect(rc);
  for (auto& item : items_) {
    if (!item->IsOwnVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item.get(), rc);
      continue;
    }
    const Edges& pad = item->GetPadding();
    item->SetPos({inner.left + Scale(pad.left), inner.top + Scale(pad.top), inner.right - Scale(pad.right),
                  inner.bottom - Scale(pad.bottom)});
  }
}

void CContainer::DoPaint(Gdiplus::Graphics& g, const RECT& clip) {
  RECT overlap;
  if (!IntersectRect(&overlap, &clip, &rect_)) return;
  CControl::DoPaint(g, clip);
  // Floating children are painted in the second pass, on top, which matches the order
  // FindControlAt searches in. The own visible flag is enough here because a hidden child's
  // subtree is never entered.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto& item : items_) {
      if (item->IsOwnVisible() && item->IsFloat() == (pass == 1)) item->DoPaint(g, clip);
    }
  }
}

void CContainer::LayoutLine(const RECT& rc, bool vertical) {
  CControl::SetPos(rc);
  const RECT inner = InnerRect(rc);
  // Along the line ("main") children take their fixed size or a share of
  // what is left; across it they fill the room or are aligned.
  const int mainRoom = vertical ? RectHeight(inner) : RectWidth(inner);
  const int crossRoom = vertical ? RectWidth(inner) : RectHeight(inner);
  auto mainOf = [vertical](SIZE s) { return vertical ? s.cy : s.cx; };
  auto crossOf = [vertical](SIZE s) { return vertical ? s.cx : s.cy; };
  struct Span {
    int before, after, crossBefore, crossAfter;
  };
  auto span = [&](const Edges& p) {
    return vertical ? Span{Scale(p.top), Scale(p.bottom), Scale(p.left), Scale(p.right)}
                    : Span{Scale(p.left), Scale(p.right), Scale(p.top), Scale(p.bottom)};
  };
  int fixedTotal = 0, stretchCount = 0;
  std::vector<SIZE> sizes;
  for (auto& item : items_) {
    SIZE size{0, 0};
    if (item->IsOwnVisible() && !item->IsFloat()) {
      const Span sp = span(item->GetPadding());
      const int cross = crossRoom - sp.crossBefore - sp.crossAfter;
      size = item->EstimateSize(vertical ? SIZE{cross, mainRoom} : SIZE{mainRoom, cross});
      // Padding counts as fixed length even for stretching children; only their own size is left
      // at 0 and shared out later.
      fixedTotal += sp.before + sp.after + mainOf(size);
      if (mainOf(size) == 0) ++stretchCount;
    }
    // Hidden and floating children get an entry too, so that sizes[i] keeps matching items_[i] in
    // the second pass.
    sizes.push_back(size);
  }
  // In a room of 300, one child of 50, two stretching ones and 10 of padding leave 240, so each
  // stretching child gets 120. The division drops any remainder, which stays empty at the end. If
  // the fixed parts exceed the room, free is 0 and stretching children get no length.
  const int free = std::max(0, mainRoom - fixedTotal);
  const int stretch = stretchCount ? free / stretchCount : 0;
  const UINT align = vertical ? childVAlign_ : childAlign_;
  const UINT crossAlign = vertical ? childAlign_ : childVAlign_;
  int pos = vertical ? inner.top : inner.left;
  // Alignment along the line matters only without stretching children, as these use up the free
  // space themselves.
  if (stretchCount == 0 && (align == DT_CENTER || align == DT_VCENTER)) pos += free / 2;
  if (stretchCount == 0 && (align == DT_RIGHT || align == DT_BOTTOM)) pos += free;
  const int crossStart = vertical ? inner.left : inner.top;
  for (size_t i = 0; i < items_.size(); ++i) {
    CControl* item = items_[i].get();
    if (!item->IsOwnVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item, rc);
      continue;
    }
    const Span sp = span(item->GetPadding());
    const int length = mainOf(sizes[i]) ? mainOf(sizes[i]) : stretch;
    const int room = crossRoom - sp.crossBefore - sp.crossAfter;
    const int fixedCross = crossOf(sizes[i]);
    // A fixed thickness is cut to the room between the paddings; without one the child fills that
    // room.
    const int thickness = fixedCross ? std::min(fixedCross, std::max(room, 0)) : room;
    int cross = crossStart + sp.crossBefore;
    if (fixedCross && (crossAlign == DT_CENTER || crossAlign == DT_VCENTER)) cross = crossStart + (crossRoom - thickness) / 2;
    if (fixedCross && (crossAlign == DT_RIGHT || crossAlign == DT_BOTTOM)) {
      cross = crossStart + crossRoom - sp.crossAfter - thickness;
    }
    pos += sp.before;
    item->SetPos(vertical ? RECT{cross, pos, cross + thickness, pos + length}
                          : RECT{pos, cross, pos + length, cross + thickness});
    pos += length + sp.after;
  }
}

void CTabLayout::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"selectedid") current_ = ParseInt(value);
  else CContainer::SetAttribute(name, value);
}

void CTabLayout::SetPos(const RECT& rc) { CContainer::SetPos(rc); }

void CTabLayout::Finish() {
  // The stored selection may be out of range, since SetAttribute takes it unchecked. With three
  // pages a value of 7 becomes 2; with no pages it becomes 0.
  current_ = std::clamp(current_, 0, std::max(Count() - 1, 0));
  for (int i = 0; i < Count(); ++i) ItemAt(i)->SetVisible(i == current_);
}

bool CTabLayout::SelectItem(int index) {
  // A bad index leaves the current page as it was and sends nothing. A valid one notifies even
  // when that page is already selected.
  if (index < 0 || index >= Count()) return false;
  current_ = index;
  for (int i = 0; i < Count(); ++i) ItemAt(i)->SetVisible(i == index);
  if (manager_) {
    manager_->NeedUpdate();
    manager_->SendNotify(this, L"tabselect", static_cast<WPARAM>(index));
  }
  return true;
}

// IndexOf gives -1 for a control that is not a direct child, which the index version refuses.
bool CTabLayout::SelectItem(CControl* page) { return SelectItem(IndexOf(page)); }

}  // namespace klp::ui
