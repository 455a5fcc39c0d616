#pragma once
// How an export run reports its progress and learns that the user wants it stopped. The export
// dialog implements it with its progress bar and close button; tests and the sample album
// generator use the silent default.
namespace exporting {

class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    // The progress bar appears at position 0 of `maximum`.
    virtual void Show(int maximum) { (void)maximum; }
    virtual void SetPosition(int position) { (void)position; }
    virtual void Hide() {}
    // Lets pending window messages through, so a click on the close button can arrive.
    virtual void ProcessEvents() {}
    // The close button was pressed during the run: stop before the next photo.
    virtual bool AbortRequested() const { return false; }
};

} // namespace exporting
