// A modal run is refused off the main thread: it answers -1 at once and
// leaves the popup as it was; another thread ends a dialog by posting its
// end message, which the main thread's run then answers.
#include "PopupTestSupport.h"

#include <thread>

using namespace popuptest;

namespace {

class PopupThreadTest : public PopupXTest {};

TEST_F(PopupThreadTest, RunModalOffTheMainThreadAnswersMinusOne)
{
    Probe<KvPopupWnd> p;
    ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(160, 90), false, true));
    int answer = 0;
    std::thread worker([&] { answer = p.RunModal(); });
    worker.join();
    EXPECT_EQ(-1, answer);
    EXPECT_TRUE(p.IsWindow());
    EXPECT_FALSE(p.IsInModalLoop());
    p.DestroyWindow();
}

TEST_F(PopupThreadTest, AWorkerEndsTheDialogThroughItsMessage)
{
    RowPopup p;
    std::thread worker;
    Later(50, [&] { worker = std::thread([&] { p.EndDialog(9, true); }); });
    EXPECT_EQ(9, p.DoModal(KvWndPtr(), KvSize(160, 90)));
    worker.join();
}

}  // namespace
