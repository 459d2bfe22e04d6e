// The laid-out text of an edit model: draw pieces, their formats and the
// line rectangles, rebuilt by every layout pass of the window that shows the
// model. The model alone is never laid out; its layout stays at generation 0.
#pragma once

class KvEditCtrlData;

class KvEditCtrlLayout
{
public:
    explicit KvEditCtrlLayout(KvEditCtrlData* model) : owner(model) {}
    KvEditCtrlLayout(const KvEditCtrlLayout&) = delete;
    KvEditCtrlLayout& operator=(const KvEditCtrlLayout&) = delete;

    KvEditCtrlData* owner;  // not owned
    int generation = 0;     // raised by every pass; 0: never laid out
};
