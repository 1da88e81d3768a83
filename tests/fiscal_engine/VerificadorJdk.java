// Verifies the XML signature of NF-e documents with the JDK's own XML-DSig implementation
// (a canonicaliser independent of libxml2): one line per file, "<file> OK" or "<file> FALHA ...".
// Run as `java VerificadorJdk.java file...`.
import java.io.File;
import java.security.Key;
import java.security.cert.X509Certificate;
import javax.xml.crypto.AlgorithmMethod;
import javax.xml.crypto.KeySelector;
import javax.xml.crypto.KeySelectorException;
import javax.xml.crypto.KeySelectorResult;
import javax.xml.crypto.XMLCryptoContext;
import javax.xml.crypto.dsig.XMLSignature;
import javax.xml.crypto.dsig.XMLSignatureFactory;
import javax.xml.crypto.dsig.dom.DOMValidateContext;
import javax.xml.crypto.dsig.keyinfo.KeyInfo;
import javax.xml.crypto.dsig.keyinfo.X509Data;
import javax.xml.parsers.DocumentBuilderFactory;
import org.w3c.dom.Document;
import org.w3c.dom.Element;
import org.w3c.dom.NodeList;

public class VerificadorJdk {
    static final String NFE = "http://www.portalfiscal.inf.br/nfe";

    // The public key of the certificate carried in KeyInfo (the chain is xmlsec1's part).
    static class ChaveDoCertificado extends KeySelector {
        public KeySelectorResult select(KeyInfo info, KeySelector.Purpose p, AlgorithmMethod m, XMLCryptoContext c)
                throws KeySelectorException {
            for (Object o : info.getContent())
                if (o instanceof X509Data)
                    for (Object x : ((X509Data) o).getContent())
                        if (x instanceof X509Certificate) {
                            final Key k = ((X509Certificate) x).getPublicKey();
                            return () -> k;
                        }
            throw new KeySelectorException("sem certificado");
        }
    }

    public static void main(String[] args) throws Exception {
        DocumentBuilderFactory f = DocumentBuilderFactory.newInstance();
        f.setNamespaceAware(true);
        XMLSignatureFactory fabrica = XMLSignatureFactory.getInstance("DOM");
        for (String arquivo : args) {
            try {
                Document d = f.newDocumentBuilder().parse(new File(arquivo));
                NodeList inf = d.getElementsByTagNameNS(NFE, "infNFe");
                ((Element) inf.item(0)).setIdAttributeNS(null, "Id", true);
                NodeList sig = d.getElementsByTagNameNS(XMLSignature.XMLNS, "Signature");
                DOMValidateContext ctx = new DOMValidateContext(new ChaveDoCertificado(), sig.item(0));
                // RSA-SHA1 is what the layout prescribes; the secure mode refuses it.
                ctx.setProperty("org.jcp.xml.dsig.secureValidation", Boolean.FALSE);
                XMLSignature s = fabrica.unmarshalXMLSignature(ctx);
                boolean valida = s.validate(ctx);
                boolean referencia = valida || s.getSignedInfo().getReferences().isEmpty() ? valida
                        : ((javax.xml.crypto.dsig.Reference) s.getSignedInfo().getReferences().get(0)).validate(ctx);
                System.out.println(arquivo + (valida ? " OK" : " FALHA referencia=" + referencia));
            } catch (Exception e) {
                System.out.println(arquivo + " FALHA " + e);
            }
        }
    }
}
