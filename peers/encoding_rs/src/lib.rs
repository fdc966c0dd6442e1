//! encoding_rs through a C interface (qz_encoding_rs.h): a codec is found
//! once by its label; each call converts one whole text from the initial
//! state, the way a caller holding a converter per text uses the crate.

use encoding_rs::Encoding;
use std::os::raw::{c_char, c_int};
use std::slice;

/// The codec of a label ("GBK", "Big5", "Shift_JIS", "EUC-JP", "EUC-KR",
/// "ISO-2022-JP", ...), or null for a label the crate does not know.
#[no_mangle]
pub unsafe extern "C" fn qz_ers_find(label: *const c_char) -> *const Encoding {
    if label.is_null() {
        return std::ptr::null();
    }
    let bytes = std::ffi::CStr::from_ptr(label).to_bytes();
    match Encoding::for_label(bytes) {
        Some(e) => e as *const Encoding,
        None => std::ptr::null(),
    }
}

unsafe fn input<'a, T>(p: *const T, n: usize) -> &'a [T] {
    if n == 0 { &[] } else { slice::from_raw_parts(p, n) }
}
unsafe fn output<'a, T>(p: *mut T, n: usize) -> &'a mut [T] {
    if n == 0 { &mut [] } else { slice::from_raw_parts_mut(p, n) }
}

/// Decodes src[0..len) into at most capacity UTF-16 units, malformed input
/// replaced by U+FFFD. Returns the units written, or -1 when they do not
/// fit (capacity should be at least len + 1).
#[no_mangle]
pub unsafe extern "C" fn qz_ers_decode_utf16(
    codec: *const Encoding,
    src: *const u8,
    len: usize,
    dst: *mut u16,
    capacity: usize,
    replaced: *mut c_int,
) -> isize {
    let encoding = &*codec;
    let mut decoder = encoding.new_decoder_without_bom_handling();
    let (result, read, written, had_errors) =
        decoder.decode_to_utf16(input(src, len), output(dst, capacity), true);
    if !replaced.is_null() {
        *replaced = had_errors as c_int;
    }
    match result {
        encoding_rs::CoderResult::InputEmpty if read == len => written as isize,
        _ => -1,
    }
}

/// Encodes units[0..count) into at most size bytes; characters the coding
/// lacks become numeric character references, as the crate does. Returns
/// the bytes written, or -1 when they do not fit.
#[no_mangle]
pub unsafe extern "C" fn qz_ers_encode_utf16(
    codec: *const Encoding,
    units: *const u16,
    count: usize,
    dst: *mut u8,
    size: usize,
    replaced: *mut c_int,
) -> isize {
    let encoding = &*codec;
    let mut encoder = encoding.new_encoder();
    let (result, read, written, had_errors) =
        encoder.encode_from_utf16(input(units, count), output(dst, size), true);
    if !replaced.is_null() {
        *replaced = had_errors as c_int;
    }
    match result {
        encoding_rs::CoderResult::InputEmpty if read == count => written as isize,
        _ => -1,
    }
}

/// Decodes src[0..len) into at most size bytes of UTF-8.
#[no_mangle]
pub unsafe extern "C" fn qz_ers_decode_utf8(
    codec: *const Encoding,
    src: *const u8,
    len: usize,
    dst: *mut u8,
    size: usize,
    replaced: *mut c_int,
) -> isize {
    let encoding = &*codec;
    let mut decoder = encoding.new_decoder_without_bom_handling();
    let (result, read, written, had_errors) =
        decoder.decode_to_utf8(input(src, len), output(dst, size), true);
    if !replaced.is_null() {
        *replaced = had_errors as c_int;
    }
    match result {
        encoding_rs::CoderResult::InputEmpty if read == len => written as isize,
        _ => -1,
    }
}

/// Encodes the UTF-8 text src[0..len) into at most size bytes; characters
/// the coding lacks become numeric character references, as the crate
/// does. Returns the bytes written, or -1 when they do not fit or the
/// text is not UTF-8.
#[no_mangle]
pub unsafe extern "C" fn qz_ers_encode_utf8(
    codec: *const Encoding,
    src: *const u8,
    len: usize,
    dst: *mut u8,
    size: usize,
    replaced: *mut c_int,
) -> isize {
    let encoding = &*codec;
    let text = match std::str::from_utf8(input(src, len)) {
        Ok(text) => text,
        Err(_) => return -1,
    };
    let mut encoder = encoding.new_encoder();
    let (result, read, written, had_errors) = encoder.encode_from_utf8(text, output(dst, size), true);
    if !replaced.is_null() {
        *replaced = had_errors as c_int;
    }
    match result {
        encoding_rs::CoderResult::InputEmpty if read == len => written as isize,
        _ => -1,
    }
}
