// The element tree on its own: paint and hit order, routing of input, the
// tree operations, and references a leaving element takes with it.
#include "support/SkinTestSupport.h"

#include "skin/LayerWnd.h"

#include <functional>

using kx::skintest::CProbeCtrl;

namespace {

// An element that records what reaches it.
class CRecorder : public CLayerWnd {
public:
    CRecorder(std::vector<std::string>* log, std::string name, RECT rect, CLayerWnd* parent, bool container = false)
        : m_log(log), m_name(std::move(name)), m_container(container)
    {
        // The log pointer and name are set before the body runs, so events raised while the
        // element joins its parent could already be noted.
        Create(&rect, parent, 0);
    }
    void OnLButtonDown(UINT f, POINT pt) override
    {
        // Noted before the base class passes the click on to the children, so a container's entry
        // comes ahead of its child's in the log.
        Note("down " + std::to_string(pt.x) + "," + std::to_string(pt.y));
        CLayerWnd::OnLButtonDown(f, pt);
    }
    void OnMouseMove(UINT f, POINT pt) override
    {
        Note("move");
        CLayerWnd::OnMouseMove(f, pt);
    }
    BOOL OnMouseWheel(UINT f, short d, POINT pt) override
    {
        Note("wheel");
        // The base class answer goes back unchanged, so recording does not alter who takes the
        // wheel.
        return CLayerWnd::OnMouseWheel(f, d, pt);
    }
    void OnKeyDown(UINT k, UINT r, UINT f) override
    {
        Note("key");
        CLayerWnd::OnKeyDown(k, r, f);
    }
    LRESULT OnMouseLeave(WPARAM w, LPARAM l) override
    {
        Note("leave");
        return CLayerWnd::OnMouseLeave(w, l);
    }
    BOOL IsContainer() override { return m_container ? TRUE : FALSE; }

private:
    void Note(const std::string& e) { m_log->push_back(m_name + ":" + e); }
    std::vector<std::string>* m_log;
    std::string m_name;
    bool m_container;
};

// root (0,0)-(200,200): a and b overlap at (40..60, 40..60); box is a
// container at (100,100) holding c.
struct Tree {
    // Declared first and so destroyed last, because the recorders keep a pointer to it.
    std::vector<std::string> log;
    CLayerWnd root;
    CRecorder* a;
    CRecorder* b;
    CRecorder* box;
    CRecorder* c;
    Tree()
    {
        const RECT all{0, 0, 200, 200};
        root.Create(&all, nullptr, 0);
        // Children are created from back to front: a later one lies over the earlier ones and is
        // asked first.
        a = new CRecorder(&log, "a", RECT{0, 0, 60, 60}, &root);
        b = new CRecorder(&log, "b", RECT{40, 40, 100, 100}, &root);
        box = new CRecorder(&log, "box", RECT{100, 100, 200, 200}, &root, true);
        // The rectangle is relative to box, so c covers (110, 110) to (150, 150) of the root.
        c = new CRecorder(&log, "c", RECT{10, 10, 50, 50}, box);
    }
    // The body of a destructor runs before the members go, so the children are destroyed while
    // root and log still exist.
    ~Tree() { root.DestroyChildren(); }
};

TEST(LayerTree, RoutingFollowsPaintOrderTopmostFirst)
{
    // Each act drives a new tree and want is the whole log, so an extra event fails as much as a
    // missing one. A container gets moves even from outside its rectangle: box appears for a move
    // at (50, 50), though it starts at (100, 100). A click at that point reaches b as (50 - 40, 50
    // - 40) = (10, 10) and goes no further.
    struct Case {
        const char* name;
        std::function<void(Tree&)> act;
        std::vector<std::string> want;
    } cases[] = {
        {"the later of two overlapping siblings is clicked, at its own coordinates",
         [](Tree& t) { t.root.OnLButtonDown(0, POINT{50, 50}); }, {"b:down 10,10"}},
        {"both overlapping siblings get the move, topmost first",
         [](Tree& t) { t.root.OnMouseMove(0, POINT{50, 50}); }, {"box:move", "b:move", "a:move"}},
        {"sent to the back, the top child is asked last",
         [](Tree& t) {
             // With b at the back, a is the topmost child under (50, 50) and takes the click, so b
             // is not asked.
             t.root.SendChildToBack(t.b);
             t.root.OnLButtonDown(0, POINT{50, 50});
         },
         {"a:down 50,50"}},
        {"a click in a container reaches its child relative to both",
         [](Tree& t) { t.root.OnLButtonDown(0, POINT{120, 130}); }, {"box:down 20,30", "c:down 10,20"}},
        {"a disabled container's child gets no click, move or wheel",
         [](Tree& t) {
             t.box->SetEnabledFlag(FALSE);
             t.root.OnLButtonDown(0, POINT{120, 130});
             t.root.OnMouseMove(0, POINT{120, 130});
             // Nobody takes the wheel, so it is offered to b and a as well, although the point
             // lies outside both.
             t.root.OnMouseWheel(0, -120, POINT{120, 130});
         },
         {"box:wheel", "b:wheel", "a:wheel"}},  // the box refuses without asking c
        {"an invisible child gets nothing",
         [](Tree& t) {
             t.b->SetVisible(FALSE, FALSE);
             t.root.OnLButtonDown(0, POINT{50, 50});
         },
         {"a:down 50,50"}},
        {"keys go to every visible, enabled child, last to first",
         [](Tree& t) { t.root.OnKeyDown('A', 1, 0); }, {"box:key", "c:key", "b:key", "a:key"}},
        {"a hovered child the pointer left is left",
         [](Tree& t) {
             // The first move makes a the hovered child. Its log entries are cleared so that the
             // result holds just what the second move, away from a, causes.
             t.root.OnMouseMove(0, POINT{10, 10});
             t.log.clear();
             t.root.OnMouseMove(0, POINT{150, 20});
         },
         {"box:move", "a:leave"}},
    };
    for (const Case& c : cases) {
        // A new tree per case, since some of the actions hide, disable or reorder children.
        Tree t;
        c.act(t);
        EXPECT_EQ(t.log, c.want) << c.name;
    }
}

TEST(LayerTree, TreeOperationsAndQueries)
{
    Tree t;
    EXPECT_EQ(t.root.GetChild(-1), nullptr);
    EXPECT_EQ(t.root.GetChild(t.root.GetChildCount()), nullptr);
    EXPECT_EQ(t.root.GetChild(0), t.a);
    EXPECT_EQ(t.root.GetNextChild(t.a), t.b);
    EXPECT_EQ(t.root.GetNextChild(t.box), nullptr);
    EXPECT_EQ(t.b->GetNextSibling(), t.box);
    EXPECT_TRUE(t.root.IsDescendant(t.c));
    EXPECT_FALSE(t.a->IsDescendant(t.c));

    // inC is (20, 30) in box and (10, 20) in c. empty lies in box at (80, 80), past the edge of c.
    const POINT inC{120, 130}, overlap{50, 50}, empty{180, 180};
    EXPECT_EQ(t.root.ElementFromPoint(&inC), t.c) << "the deepest non-container";
    EXPECT_EQ(t.root.ElementFromPoint(&overlap), t.b);
    EXPECT_EQ(t.root.ElementFromPoint(&empty), nullptr) << "a container alone is no answer";
    EXPECT_TRUE(t.root.HitTestChildren(empty, TRUE)) << "shallow: the container itself is hit";
    EXPECT_FALSE(t.root.HitTestChildren(empty, FALSE)) << "deep: nothing inside it";

    RECT inOwner{};
    t.c->GetRectInOwner(&inOwner);
    // The offsets add up along the parents: 100 for box and 10 for c.
    EXPECT_EQ(inOwner.left, 110);
    EXPECT_EQ(inOwner.top, 110);

    // Only SW_SHOW shows.
    t.a->ShowWindow(SW_SHOWNORMAL);
    EXPECT_FALSE(t.a->IsVisible());
    t.a->ShowWindow(SW_SHOW);
    EXPECT_TRUE(t.a->IsVisible());

    t.a->MoveTo(5, 7);
    RECT moved;
    t.a->GetRect(&moved);
    // The move keeps the size of 60 x 60, so the far corner goes to (65, 67).
    EXPECT_EQ((std::vector<LONG>{moved.left, moved.top, moved.right, moved.bottom}), (std::vector<LONG>{5, 7, 65, 67}));

    // Detached: no window, nothing to redraw or post, and nothing fails.
    EXPECT_EQ(t.c->GetTopLayer(), nullptr);
    EXPECT_FALSE(t.c->IsAttached());
    t.c->Redraw(TRUE);
    EXPECT_FALSE(t.c->PostMessageToOwner(kFirstElementMessage, 0, 0));

    // Removed, a child stays alive with its parent pointer; added back it is last.
    t.root.RemoveChild(t.a);
    EXPECT_EQ(t.root.GetChildCount(), 2);
    EXPECT_EQ(t.a->GetParentElement(), &t.root);
    // Adding a back also puts it in reach of DestroyChildren in the Tree destructor again.
    t.root.AddChild(t.a);
    EXPECT_EQ(t.root.GetChild(2), t.a);
}

TEST(LayerTree, DeletingAnElementUnlinksItAndOrphansItsChildren)
{
    Tree t;
    delete t.box;  // c stays alive, without a parent
    EXPECT_EQ(t.root.GetChildCount(), 2);
    EXPECT_EQ(t.c->GetParentElement(), nullptr);
    // box gets moves at any point while it is in the tree, so its absence from the log shows that
    // it was unlinked.
    t.root.OnMouseMove(0, POINT{50, 50});
    EXPECT_EQ(t.log, (std::vector<std::string>{"b:move", "a:move"}));
    // c no longer hangs under root, so the Tree destructor cannot reach it and it has to be
    // deleted here.
    delete t.c;
}

}  // namespace
