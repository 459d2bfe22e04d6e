// Random sequences of inserts, moves, deletes (whole subtrees, by the data,
// by the parent and by the item itself, one at a time and in bursts that
// nothing looks at in between), expansions, sorts, selections,
// ranges and check toggles, run against a plain reference tree that
// follows the same rules. After every step the two must agree on the
// structure, the selected, expanded and check states, the anchor and the
// counters, and every children array must match the sibling links. The
// sanitizer run of CI catches any use of a deleted row on the way.
#include "ReportTestSupport.h"

#include "core/CStringHelper.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>

using kvtest::Consistent;
using kvtest::FromUTF8;
using kvtest::TestData;

namespace {

// The expected state of one row. It holds no pointer to the real row; the id, which is also the
// row's item data, ties the two together. The root has id 0.
struct Node
{
    int id = 0;
    std::string text;
    bool header = false;
    bool selected = false;
    bool expanded = false;
    int check = 0;
    Node* parent = nullptr;
    std::vector<Node*> children;
};

// The model the control is compared with. Nodes are owned here until the run ends, even after
// Unlink, so a caller may still use a deleted node's id and children. The root is not a row and
// never appears in All.
class Reference
{
public:
    Reference() { m_nodes.emplace_back(new Node); root = m_nodes.back().get(); }

    Node* root;
    Node* anchor = nullptr;

    Node* Add(int id, const std::string& text, bool header)
    {
        m_nodes.emplace_back(new Node);
        Node* n = m_nodes.back().get();
        n->id = id;
        n->text = text;
        n->header = header;
        return n;
    }
    void Link(Node* n, Node* parent, size_t index)
    {
        n->parent = parent;
        // An index past the end appends: with 3 children, 7 becomes 3.
        parent->children.insert(parent->children.begin() + long(std::min(index, parent->children.size())), n);
    }
    // Not for the root, which has no parent. The subtree below the node stays intact, since Forget
    // and later Drop still walk it.
    void Unlink(Node* n)
    {
        std::vector<Node*>& siblings = n->parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), n));
        n->parent = nullptr;
        Forget(n);
    }
    // A deleted subtree leaves the anchor.
    void Forget(Node* n)
    {
        if (n == anchor)
            anchor = nullptr;
        for (Node* c : n->children)
            Forget(c);
    }
    // Tree order through expanded nodes (forced: all of them).
    Node* Next(Node* n, bool forced) const
    {
        // The root's own expanded flag is never set, so an unforced walk has to start at a row;
        // from the root it would end at once.
        if (!n->children.empty() && (forced || n->expanded))
            return n->children.front();
        // Without a child to enter, the walk climbs until some ancestor has a next sibling. With A
        // holding only B, and C after A, the step from B goes up to A and on to C.
        while (n != root)
        {
            std::vector<Node*>& siblings = n->parent->children;
            auto at = std::find(siblings.begin(), siblings.end(), n);
            if (at + 1 != siblings.end())
                return *(at + 1);
            n = n->parent;
        }
        return nullptr;
    }
    std::vector<Node*> All() const
    {
        std::vector<Node*> all;
        for (Node* n = Next(root, true); n; n = Next(n, true))
            all.push_back(n);
        return all;
    }
    // The selection request: state 1 select, 0 deselect, -1 toggle.
    void Select(const std::vector<Node*>& items, bool add, int state)
    {
        // A toggle never clears other rows. Otherwise, without add, every selected row outside the
        // request is cleared, hidden ones included.
        if (state != -1 && !add)
        {
            for (Node* n : All())
            {
                if (n->selected && std::find(items.begin(), items.end(), n) == items.end())
                    n->selected = false;
            }
        }
        // Deselecting without add only clears the others: with a and b selected, a request for b
        // leaves b selected.
        if (state == 0 && !add)
            return;
        const bool single = items.size() == 1;
        for (Node* n : items)
        {
            // A header can't become selected, neither by a select nor by a toggle.
            const bool wanted = state < 0 ? !n->selected && !n->header : state > 0 && !n->header;
            // The anchor moves only when exactly one row was asked for and it ends up selected.
            // Deselecting a row, or asking for a header, leaves the anchor where it was.
            if (wanted && single)
                anchor = n;
            n->selected = wanted;
        }
    }

private:
    // Each node is allocated on its own, so the plain pointers held elsewhere survive the growth
    // of this vector.
    std::vector<std::unique_ptr<Node>> m_nodes;
};

// Applies each random operation to the real data and to the model, and then compares them. The
// random numbers come straight from the engine, without library distributions, so a seed gives the
// same numbers everywhere.
class RandomRun
{
public:
    explicit RandomRun(unsigned seed) : m_random(seed)
    {
        // The model's Select never changes an expanded flag, so the control must not do so either.
        m_data.SetAutoExpandOnSelect(false);
        m_items[0] = nullptr;
        m_nodes[0] = m_ref.root;
    }

    void Step(int step)
    {
        m_what = "step " + std::to_string(step) + ": ";
        // The root has an entry in m_nodes but isn't a row.
        const int size = int(m_nodes.size()) - 1;
        int op = int(m_random() % 100);
        // With fewer than three rows the step always inserts, so the other operations find a row
        // to pick. Above 120 an insert becomes a deletion by data (40 falls under 42), which
        // limits the tree to 121 rows.
        if (size < 3)
            op = 0;
        else if (size > 120 && op < 30)
            op = 40;  // shrink a large tree
        if (op < 30)
            Insert();
        else if (op < 36)
            Move();
        else if (op < 42)
            DeleteByData();
        else if (op < 45)
            DeleteChildren();
        else if (op < 48)
            DeleteDirectly();
        else if (op < 60)
            Expand();
        else if (op < 64)
            Sort();
        else if (op < 76)
            Select();
        else if (op < 82)
            DeleteBurst();
        else if (op < 90)
            Range();
        else
            ToggleCheck();
    }

    ::testing::AssertionResult Agrees()
    {
        ::testing::AssertionResult links = Consistent(m_data);
        if (!links)
            return ::testing::AssertionFailure() << m_what << links.message();
        int count = 0, headers = 0, selected = 0;
        std::string failure;
        Compare(m_ref.root, m_data.GetRoot(), &count, &headers, &selected, &failure);
        if (!failure.empty())
            return ::testing::AssertionFailure() << m_what << failure;
        if (count != m_data.GetItemCount() || headers != m_data.GetUnselectableCount())
            return ::testing::AssertionFailure() << m_what << "counters";
        // With nothing selected the control counts all selectable rows: five rows, one of them a
        // header, give 4.
        if (m_data.GetSelectedCount(true) != (selected ? selected : count - headers))
            return ::testing::AssertionFailure() << m_what << "selected count";
        KvReportCtrlItem* anchor = m_data.GetAnchorItem();
        // Ids start at 1, so -1 can stand for no anchor on both sides.
        if ((anchor ? int(anchor->GetItemData()) : -1) != (m_ref.anchor ? m_ref.anchor->id : -1))
            return ::testing::AssertionFailure() << m_what << "anchor";
        return ::testing::AssertionSuccess();
    }

private:
    void Compare(Node* n, KvReportCtrlItem* item, int* count, int* headers, int* selected, std::string* failure)
    {
        if (!failure->empty())
            return;
        // Checked before the loop, so that no child is asked for at an index the control doesn't
        // have.
        if (int(n->children.size()) != item->GetChildCount())
        {
            *failure = "children of " + std::to_string(n->id);
            return;
        }
        for (size_t i = 0; i < n->children.size(); ++i)
        {
            Node* c = n->children[i];
            KvReportCtrlItem* child = item->GetChild(int(i));
            const std::string where = " of " + std::to_string(c->id);
            if (int(child->GetItemData()) != c->id)
                *failure = "order" + where;
            else if (kvtest::TextOf(child) != c->text)
                *failure = "text" + where;
            else if (child->IsSelected() != c->selected)
                *failure = "selection" + where;
            else if (child->IsExpandedFlag() != c->expanded)
                *failure = "expansion" + where;
            else if (child->GetCheckBits() != c->check)
                *failure = "check" + where;
            if (!failure->empty())
                return;
            ++*count;
            *headers += c->header;
            *selected += c->selected;
            Compare(c, child, count, headers, selected, failure);
        }
    }

    // A random node other than the root (with root, possibly the root).
    Node* Pick(bool root)
    {
        const size_t first = root ? 0 : 1;
        if (m_nodes.size() <= first)
            return m_ref.root;
        auto at = m_nodes.begin();
        std::advance(at, long(first + m_random() % (m_nodes.size() - first)));
        return at->second;
    }
    // Has to be called before Drop removes the id: the lookup would otherwise add a null entry.
    // The root is handled apart, as its entry is null.
    KvReportCtrlItem* ItemOf(Node* n) { return n == m_ref.root ? m_data.GetRoot() : m_items[n->id]; }
    void Drop(Node* n)
    {
        for (Node* c : n->children)
            Drop(c);
        m_nodes.erase(n->id);
        m_items.erase(n->id);
    }
    // Updates the model after the control has deleted the row. Unlink drops an anchor inside the
    // subtree, and Drop removes the ids of all its rows.
    void DeleteNode(Node* n)
    {
        Node* parent = n->parent;
        m_ref.Unlink(n);
        Drop(n);
        (void)parent;
    }

    void Insert()
    {
        Node* parent = Pick(true);
        // Six texts for up to 121 rows make equal texts common, which tests the order of ties.
        static const char* const texts[] = {"a", "b", "B", "bb", "c", "d"};
        const std::string text = texts[m_random() % 6];
        const bool header = m_random() % 10 == 0;
        // Ids are never reused, so a stale row can't pass for a newer one.
        const int id = ++m_lastId;
        Node* n = m_ref.Add(id, text, header);
        KvReportCtrlItem* item = m_data.CreateItem(ItemOf(parent));
        // The text is set before linking because a sorted insert needs it to find the place.
        item->SetText(FromUTF8(text), 0);
        item->SetItemData(id);
        if (header)
            item->ModifyFlags(0, KvReportItemFlags::Unselectable);
        intptr_t position = KvReportCtrlData::InsertLast;
        size_t index = parent->children.size();
        switch (m_random() % 4)
        {
        case 0:
            position = KvReportCtrlData::InsertFirst;
            index = 0;
            break;
        case 1:
        {
            position = KvReportCtrlData::InsertSorted;
            const CStringHelper* helper = CStringHelper::GetCurrent();
            for (size_t i = 0; i < parent->children.size(); ++i)
            {
                // The place is before the first greater sibling, so equal texts stay ahead of the
                // new row: b into a, b, b, c gets index 3. The siblings need not be sorted: b into
                // c, a gets index 0.
                if (helper->Compare(FromUTF8(parent->children[i]->text), FromUTF8(text), 1, true, -1) > 0)
                {
                    index = i;
                    break;
                }
            }
            break;
        }
        case 2:
        {
            // After some node: a sibling, or (appending) any other one.
            Node* after = Pick(false);
            position = KvReportCtrlData::After(ItemOf(after));
            // A node with another parent can't give a place here, so the index stays at the end.
            if (after->parent == parent)
                index = size_t(std::find(parent->children.begin(), parent->children.end(), after) -
                               parent->children.begin()) + 1;
            break;
        }
        default:
            break;
        }
        m_what += "insert " + std::to_string(id);
        ASSERT_EQ(item, m_data.LinkItem(item, parent == m_ref.root ? nullptr : ItemOf(parent), position, true));
        m_ref.Link(n, parent, index);
        m_nodes[id] = n;
        m_items[id] = item;
    }

    void Move()
    {
        Node* n = Pick(false);
        // From -3 to 8, so both ends of the clamping are met. Among four siblings, 8 becomes 3,
        // and the call reports no move if the row is there already.
        const int index = int(m_random() % 12) - 3;
        m_what += "move " + std::to_string(n->id) + " to " + std::to_string(index);
        std::vector<Node*>& siblings = n->parent->children;
        const int count = int(siblings.size());
        const int current = int(std::find(siblings.begin(), siblings.end(), n) - siblings.begin());
        const int target = std::max(0, std::min(index, count - 1));
        const bool moves = count >= 2 && target != current;
        EXPECT_EQ(moves, m_data.MoveItem(ItemOf(n), index, false)) << m_what;
        if (moves)
        {
            siblings.erase(siblings.begin() + current);
            // The target counts after the removal: moving a to 2 in a, b, c, d gives b, c, a, d.
            siblings.insert(siblings.begin() + target, n);
        }
    }

    void DeleteByData() { DeleteNodeByData(Pick(false)); }

    void DeleteNodeByData(Node* n)
    {
        m_what += "delete " + std::to_string(n->id) + "; ";
        KvReportCtrlItem* item = ItemOf(n);
        // The selection passes on first, as the only one.
        if (n->selected)
        {
            std::vector<Node*>& siblings = n->parent->children;
            auto at = std::find(siblings.begin(), siblings.end(), n);
            // The next sibling takes over, then the previous one, then the parent. None of them is
            // in the deleted subtree, so an anchor set here survives the deletion. Selected rows
            // further down don't trigger this.
            Node* next = at + 1 != siblings.end() ? *(at + 1) : (at != siblings.begin() ? *(at - 1) : n->parent);
            // The root can't be selected, so an empty request just clears the selection.
            if (next == m_ref.root)
                m_ref.Select({}, false, 1);
            else
                m_ref.Select({next}, false, 1);
        }
        ASSERT_TRUE(m_data.DeleteItem(item)) << m_what;
        // DeleteItem clears the caller's pointer.
        EXPECT_EQ(nullptr, item);
        DeleteNode(n);
    }

    // Several rows deleted one after another with nothing looking at the
    // arrays between: siblings in order from a random place, forwards or
    // backwards, or random rows, by the data or by the rows themselves.
    void DeleteBurst()
    {
        const int count = 2 + int(m_random() % 5);
        const int kind = int(m_random() % 3);
        m_what += "a burst of " + std::to_string(count) + " deletions, kind " + std::to_string(kind) + ": ";
        Node* n = Pick(false);
        // The limit leaves the root and one row at least before each deletion, so Pick still has a
        // row to return.
        for (int i = 0; i < count && m_nodes.size() > 2; ++i)
        {
            if (kind < 2)
            {
                if (!n || n == m_ref.root)
                    break;
                std::vector<Node*>& siblings = n->parent->children;
                auto at = std::find(siblings.begin(), siblings.end(), n);
                // The neighbour is found before the deletion, which cuts n off from its parent. It
                // is null at the end of the siblings and ends the burst.
                Node* next = kind == 0 ? (at + 1 != siblings.end() ? *(at + 1) : nullptr)
                                       : (at != siblings.begin() ? *(at - 1) : nullptr);
                DeleteNodeByData(n);
                n = next;
            }
            else
            {
                n = Pick(false);
                if (m_random() % 2)
                    DeleteNodeByData(n);
                else
                {
                    m_what += "the item " + std::to_string(n->id) + " deletes itself; ";
                    // A row that deletes itself doesn't pass its selection on, unlike a deletion
                    // by the data. The row is looked up before DeleteNode forgets its id.
                    ItemOf(n)->Delete();
                    DeleteNode(n);
                }
            }
        }
    }

    void DeleteChildren()
    {
        Node* n = Pick(false);
        m_what += "delete the children of " + std::to_string(n->id);
        // Succeeds for a row without children too, since the pick may be a leaf.
        ASSERT_TRUE(m_data.DeleteChildren(ItemOf(n)));
        // DeleteNode shortens this very vector, so the first child is taken anew each time instead
        // of iterating. The parent keeps its expanded flag even when left empty.
        while (!n->children.empty())
            DeleteNode(n->children.front());
    }

    void DeleteDirectly()
    {
        Node* n = Pick(false);
        m_what += "the item " + std::to_string(n->id) + " deletes itself";
        ItemOf(n)->Delete();
        DeleteNode(n);
    }

    void Expand()
    {
        Node* n = Pick(false);
        const int state = int(m_random() % 3) - 1;
        m_what += "expand " + std::to_string(n->id) + " " + std::to_string(state);
        const bool target = state < 0 ? !n->expanded : state != 0;
        // The call reports whether something changed: a row without children never does, nor does
        // one already in the wanted state.
        const bool changes = !n->children.empty() && target != n->expanded;
        EXPECT_EQ(changes, m_data.ExpandItem(ItemOf(n), state, false)) << m_what;
        if (changes)
            n->expanded = target;
    }

    void Sort()
    {
        Node* n = Pick(true);
        const bool ascending = m_random() % 2;
        m_what += "sort the children of " + std::to_string(n->id);
        const bool has = !n->children.empty();
        EXPECT_EQ(has, m_data.SortChildren(n == m_ref.root ? nullptr : ItemOf(n), false, 0, 1, ascending));
        const CStringHelper* helper = CStringHelper::GetCurrent();
        // Only the direct children are sorted. Descending order swaps the test instead of
        // reversing the result, so equal texts keep their order both ways: rows 3 and 7, both "b",
        // stay 3, 7.
        std::stable_sort(n->children.begin(), n->children.end(), [&](Node* a, Node* b) {
            const int c = helper->Compare(FromUTF8(a->text), FromUTF8(b->text), 1, true, -1);
            return ascending ? c < 0 : c > 0;
        });
    }

    void Select()
    {
        std::vector<Node*> nodes;
        KvReportItemArray items;
        const int count = int(m_random() % 3);
        for (int i = 0; i < count; ++i)
        {
            // A repeated draw is skipped, as a toggle would undo itself. The request can then hold
            // one row and move the anchor, or be empty.
            Node* n = Pick(false);
            if (std::find(nodes.begin(), nodes.end(), n) != nodes.end())
                continue;
            nodes.push_back(n);
            items.Add(ItemOf(n));
        }
        const bool add = m_random() % 2;
        const int state = int(m_random() % 3) - 1;
        m_what += "select " + std::to_string(count) + " add " + std::to_string(add) + " state " + std::to_string(state);
        m_data.SetSelection(items, add, state, false, 0);
        m_ref.Select(nodes, add, state);
    }

    void Range()
    {
        Node* n = Pick(false);
        const bool add = m_random() % 2;
        m_what += "range to " + std::to_string(n->id);
        ASSERT_TRUE(m_data.SelectRange(ItemOf(n), add));
        // Without an anchor the range is a plain selection of the one row, and add is ignored.
        if (!m_ref.anchor)
        {
            m_ref.Select({n}, false, 1);
            return;
        }
        Node* from = m_ref.anchor;
        Node* to = n;
        Node* walk = from;
        // Looks for the row after the anchor and swaps the ends if it isn't met: with the anchor
        // on row 4 and a range to row 2, the walk runs off the end and the range becomes 2 to 4.
        while (walk && walk != to)
            walk = m_ref.Next(walk, false);
        if (!walk)
            std::swap(from, to);
        std::vector<Node*> range;
        // A target hidden in a collapsed branch is never met from the anchor. If it lies after the
        // anchor, the range then runs from the target to the last visible row and leaves the
        // anchor out.
        for (walk = from; walk; walk = m_ref.Next(walk, false))
        {
            range.push_back(walk);
            if (walk == to)
                break;
        }
        Node* anchor = m_ref.anchor;
        m_ref.Select(range, add, 1);
        if (range.size() > 1)
            m_ref.anchor = anchor;
    }

    void ToggleCheck()
    {
        Node* n = Pick(false);
        m_what += "toggle the check of " + std::to_string(n->id);
        EXPECT_TRUE(m_data.ToggleCheck(ItemOf(n)));
        // Headers can be checked as well; only their selection is barred.
        n->check = n->check == 1 ? 0 : 1;
    }

    std::mt19937 m_random;
    TestData m_data;
    Reference m_ref;
    std::map<int, Node*> m_nodes;
    // The rows belong to m_data. An entry is erased with its row, so the pointers here are to live
    // rows.
    std::map<int, KvReportCtrlItem*> m_items;
    int m_lastId = 0;
    // Restarted by each step and extended by each operation, so a failure message tells the step
    // and what it did.
    std::string m_what;
};

TEST(ReportRandom, SequencesAgreeWithAPlainTree)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u})
    {
        RandomRun run(seed);
        for (int step = 0; step < 1500; ++step)
        {
            run.Step(step);
            // A fatal assertion returns only from the helper it is in, perhaps with just one of
            // the two trees updated. This stops the run before such trees are compared.
            ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "seed " << seed;
            ASSERT_TRUE(run.Agrees()) << "seed " << seed;
        }
    }
}

}  // namespace
