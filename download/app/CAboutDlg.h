// The about box; a right double-click plays its hidden clip once.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QTimer>
#include <vector>

class QLabel;

class CAboutDlg : public QDialog {
public:
    static constexpr int kFrameMs = 100;  // 10 frames per second

    explicit CAboutDlg(QWidget* parent);
    // Shows the clip and plays it from its first to its last frame.
    void OnRButtonDblClk();
    bool IsPlaying() const { return m_timer.isActive(); }
    int CurrentFrame() const { return m_nFrame; }
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    QLabel* Animation() const { return m_pAnimation; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void NextFrame();

    std::vector<QPixmap> m_frames;
    QLabel* m_pAnimation;
    QTimer m_timer;
    int m_nFrame = 0;
};
