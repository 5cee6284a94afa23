// The page's changes to an image, made by the command's own image editor: files added (or
// replacing those of their name), deleted, renamed, and a new image. The reader puts the
// request on Module.change (kind, disk, japanese, label, keepOld, ignoreProtection, names,
// extension, patterns, files of name and bytes) and takes the answer from it: a line of JSON
// with the refusal or the lines the command prints, and the new image's bytes once they read
// back as planned.
#include <emscripten.h>

#include <string>
#include <vector>

#include "d88/d88.h"
#include "records/image_edit.h"
#include "records/json_line.h"
#include "records/messages.h"
#include "records/records.h"

namespace {

EM_JS(int, RequestNumber, (const char* field),
      { return Module.change.request[UTF8ToString(field)] | 0; });
// Whether the request gives the text field (an extension, which may be empty).
EM_JS(int, RequestHasText, (const char* field),
      { return typeof Module.change.request[UTF8ToString(field)] == 'string'; });
EM_JS(int, RequestCount, (const char* field),
      { return (Module.change.request[UTF8ToString(field)] || []).length; });
// A text of the request: the field's own (index -1, none: empty), or the index-th of its
// list, a name or a file's name.
EM_JS(int, TextLength, (const char* field, int index), {
    const value = Module.change.request[UTF8ToString(field)];
    const item = index < 0 ? value : value[index];
    return lengthBytesUTF8(item && item.bytes ? item.name : String(item || ""));
});
EM_JS(void, TextInto, (const char* field, int index, char* to, int size), {
    const value = Module.change.request[UTF8ToString(field)];
    const item = index < 0 ? value : value[index];
    stringToUTF8(item && item.bytes ? item.name : String(item || ""), to, size);
});
EM_JS(int, FileSize, (int index), { return Module.change.request.files[index].bytes.length; });
EM_JS(void, FileBytes, (int index, std::uint8_t* to),
      { HEAPU8.set(Module.change.request.files[index].bytes, to); });
EM_JS(void, GiveAnswer, (const char* line, const std::uint8_t* image, std::size_t size), {
    Module.change.answer = JSON.parse(UTF8ToString(line));
    Module.change.image = image ? HEAPU8.slice(image, image + size) : null;
});

std::string RequestText(const char* field, int index) {
    std::string text(static_cast<std::size_t>(TextLength(field, index)) + 1, '\0');
    TextInto(field, index, text.data(), static_cast<int>(text.size()));
    text.pop_back();
    return text;
}

records::image_edit::Request TakeRequest() {
    records::image_edit::Request request;
    request.kind = static_cast<records::image_edit::Kind>(RequestNumber("kind"));
    request.disk = RequestNumber("disk");
    request.encoding = RequestNumber("japanese") ? tevidos::NameEncoding::kShiftJis
                                                 : tevidos::NameEncoding::kStored;
    request.label = RequestText("label", -1);
    request.keepOld = RequestNumber("keepOld") != 0;
    request.ignoreProtection = RequestNumber("ignoreProtection") != 0;
    for (int at = 0; at < RequestCount("names"); ++at)
        request.names.push_back(RequestText("names", at));
    if (RequestHasText("extension")) request.extension = RequestText("extension", -1);
    for (int at = 0; at < RequestCount("patterns"); ++at)
        request.patterns.push_back(RequestText("patterns", at));
    for (int at = 0; at < RequestCount("files"); ++at) {
        records::image_edit::NewFile file{
            RequestText("files", at),
            std::vector<std::uint8_t>(static_cast<std::size_t>(FileSize(at)))};
        FileBytes(at, file.bytes.data());
        request.files.push_back(std::move(file));
    }
    return request;
}

// The answer: what the command would print, and the new image if it reads back as planned.
void Answer(const std::string& path, const records::image_edit::Edit& edit) {
    std::string line;
    {
        records::JsonLine json(line);
        if (edit.refusal) {
            json.String("refusal", *edit.refusal);
        } else {
            json.Strings("lines", edit.lines);
            json.String("records", edit.RecordsLine());
            json.Bool("changed", edit.changed);
        }
    }
    if (edit.refusal || !edit.changed) {
        GiveAnswer(line.c_str(), nullptr, 0);
        return;
    }
    if (!records::image_edit::ReadsBackAsPlanned(edit.plan)) {
        records::image_edit::Edit failed;
        failed.refusal = records::NotAsPlannedRefusal(path);
        Answer(path, failed);
        return;
    }
    GiveAnswer(line.c_str(), edit.plan.image.data(), edit.plan.image.size());
}

}  // namespace

// Makes the change Module.change.request asks for to the image the page gave under path
// (for a new image, one that path will name), and puts the answer on Module.change.
extern "C" EMSCRIPTEN_KEEPALIVE void ChangeImage(const char* path) {
    const records::image_edit::Request request = TakeRequest();
    if (request.kind == records::image_edit::Kind::kCreate) {
        Answer(path, records::image_edit::Create(path, request));
        return;
    }
    d88::D88 disk;
    records::image_edit::Edit edit;
    if (!disk.Open(path)) {
        records::ImageFailure failed;
        failed.path = path;
        failed.error = disk.OpenError();
        edit.refusal = records::FailureText(failed);
    } else if (disk.ImageCompressed()) {
        edit.refusal = records::CompressedRefusal(path);
    } else {
        std::vector<std::uint8_t> image(static_cast<std::size_t>(disk.ImageLength()));
        if (disk.ReadImage(0, image.data(), image.size()) != image.size()) {
            edit.refusal = records::ReadShortText(path);
        } else {
            edit = records::image_edit::Change(path, disk, image, request);
        }
    }
    Answer(path, edit);
}
