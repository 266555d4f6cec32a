-- Turns docs/manual.md into the manual page: sections in capitals as manual pages have them,
-- each picture replaced by a pointer to the manual that shows it (metadata "htmlmanual"), and
-- code blocks set at the text's own margin, so that a table row of 72 columns fits in 80.
local htmlManual = "the HTML manual"

local function readMeta(meta)
  if meta.htmlmanual then htmlManual = pandoc.utils.stringify(meta.htmlmanual) end
end

local function capitalSection(header)
  if header.level == 1 then
    return pandoc.Header(1, pandoc.Str(pandoc.utils.stringify(header.content):upper()),
                         header.attr)
  end
  return header
end

local function pointToPicture(image)
  local what = pandoc.utils.stringify(image.caption)
  return pandoc.Emph({pandoc.Str("[Picture in " .. htmlManual .. ": " .. what .. "]")})
end

-- roff reads a backslash as an escape and a line that starts with "." or "'" as a request;
-- an empty line would be spacing, which roff folds together, so it is written as an empty
-- character (in a key script each empty line is one ENTER).
local function roffLine(line)
  line = line:gsub("\\", "\\e")
  if line == "" or line:match("^[.']") then line = "\\&" .. line end
  return line
end

local function codeAtMargin(block)
  local lines = {}
  for line in (block.text .. "\n"):gmatch("(.-)\n") do
    table.insert(lines, roffLine(line))
  end
  return pandoc.RawBlock("man", ".PP\n.nf\n\\f[C]\n" .. table.concat(lines, "\n") ..
                         "\n\\f[R]\n.fi")
end

return {{Meta = readMeta}, {Header = capitalSection, Image = pointToPicture,
                            CodeBlock = codeAtMargin}}
